#include "engine/graphics/OverlayPointer.h"

namespace sg::OverlayPointer {
namespace {
// Stands in for the engine's input state until the overlay reads that directly.
PointerSample gSample;
}  // namespace

PointerSample Current() { return gSample; }
void Set(const PointerSample& sample) { gSample = sample; }

}  // namespace sg::OverlayPointer
