#include "engine/input/Input.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

#include <set>
#include <string>

namespace sg {
namespace {

InputState gDefaultState;
InputState* gCurrent = &gDefaultState;

}  // namespace

InputState::Scope::Scope(InputState& state) : _previous(gCurrent) { gCurrent = &state; }
InputState::Scope::~Scope() { gCurrent = _previous; }

InputState& Input::current() { return *gCurrent; }

bool Input::GetMouseButton(int button) { return gCurrent->GetMouseButton(button); }
bool Input::GetMouseButtonDown(int button) { return gCurrent->GetMouseButtonDown(button); }
bool Input::GetMouseButtonUp(int button) { return gCurrent->GetMouseButtonUp(button); }

Vector3 Input::mousePosition() {
  const Vector2 p = gCurrent->pointerPosition();
  return {p.x, p.y, 0.0f};
}

bool Input::GetKey(KeyCode key) { return gCurrent->GetKey(key); }
bool Input::GetKeyDown(KeyCode key) { return gCurrent->GetKeyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return gCurrent->GetKeyUp(key); }

float Input::GetAxis(std::string_view axisName) {
  if (const std::optional<float> v = gCurrent->GetAxis(axisName)) return *v;
  // A misspelt axis name is asked for every frame; one line is enough to find it.
  static std::set<std::string, std::less<>> reported;
  if (reported.find(axisName) == reported.end()) {
    reported.emplace(axisName);
    Debug::LogError(fmt::format("Input: unknown axis \"{}\"", axisName));
  }
  return 0.0f;
}

int Input::touchCount() { return static_cast<int>(gCurrent->touches().size()); }

Touch Input::GetTouch(int index) {
  const std::vector<Touch>& touches = gCurrent->touches();
  if (index < 0 || index >= static_cast<int>(touches.size())) {
    Debug::LogError(fmt::format("Input: touch index {} out of range ({} touches)", index, touches.size()));
    return Touch{};
  }
  return touches[static_cast<std::size_t>(index)];
}

bool Input::multiTouchEnabled() { return gCurrent->multiTouchEnabled(); }
void Input::multiTouchEnabled(bool enabled) { gCurrent->multiTouchEnabled(enabled); }

}  // namespace sg
