/*
 * Forwards static input calls to the input state of the current engine context, and turns bad
 * requests into an error line plus a neutral value. Nothing is cached here: the state is looked up
 * on each call, so a newly installed one takes effect at the next read. The record of axis names
 * already reported lives in the context too.
 */
#include "engine/input/Input.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"

#include <fmt/format.h>

#include <string>

namespace sg {
namespace {
InputState& Current() { return *EngineContext::Current().input; }
}  // namespace

InputState& Input::current() { return Current(); }

bool Input::GetMouseButton(int button) { return Current().GetMouseButton(button); }
bool Input::GetMouseButtonDown(int button) { return Current().GetMouseButtonDown(button); }
bool Input::GetMouseButtonUp(int button) { return Current().GetMouseButtonUp(button); }

Vector3 Input::mousePosition() {
  const Vector2 p = Current().pointerPosition();
  return {p.x, p.y, 0.0f};
}

bool Input::GetKey(KeyCode key) { return Current().GetKey(key); }
bool Input::GetKeyDown(KeyCode key) { return Current().GetKeyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return Current().GetKeyUp(key); }

float Input::GetAxis(std::string_view axisName) {
  // The optional keeps an unknown name apart from a known axis at rest, which reads 0 without an
  // error.
  if (const std::optional<float> v = Current().GetAxis(axisName)) return *v;
  // A misspelt axis name is asked for every frame; one line is enough to find it.
  std::set<std::string, std::less<>>& reported = EngineContext::Current().reportedAxes;
  if (reported.find(axisName) == reported.end()) {
    reported.emplace(axisName);
    Debug::LogError(fmt::format("Input: unknown axis \"{}\"", axisName));
  }
  return 0.0f;
}

int Input::touchCount() { return static_cast<int>(Current().touches().size()); }

Touch Input::GetTouch(int index) {
  const std::vector<Touch>& touches = Current().touches();
  if (index < 0 || index >= static_cast<int>(touches.size())) {
    Debug::LogError(fmt::format("Input: touch index {} out of range ({} touches)", index, touches.size()));
    // Its phase is Began, so a caller must check fingerId to tell it from a real touch.
    return Touch{};
  }
  return touches[static_cast<std::size_t>(index)];
}

bool Input::multiTouchEnabled() { return Current().multiTouchEnabled(); }
void Input::multiTouchEnabled(bool enabled) { Current().multiTouchEnabled(enabled); }

}  // namespace sg
