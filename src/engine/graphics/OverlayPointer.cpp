/*
 * Gathers mouse button 0, the pointer position and the scroll delta from the current input into
 * one sample.
 */
#include "engine/graphics/OverlayPointer.h"

#include "engine/input/Input.h"

namespace sg::OverlayPointer {

PointerSample Current() {
  const InputState& s = Input::current();
  return {s.GetMouseButton(0), s.GetMouseButtonDown(0), s.GetMouseButtonUp(0), s.pointerPosition(),
          s.scrollDelta()};
}

}  // namespace sg::OverlayPointer
