#include "game/Autopilot.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Joystick.h"
#include "engine/graphics/Screen.h"
#include "game/Fade.h"
#include "game/GameController.h"
#include "game/GateShape.h"

namespace sg {

Autopilot::Autopilot(World& world) : _world(world) {}

GameController* Autopilot::FindController() {
  if (_controller) return _controller.get();
  GameController* found = nullptr;
  _world.ForEachActiveComponent([&](Component& c) {
    if (found == nullptr) found = dynamic_cast<GameController*>(&c);
  });
  _controller = Ref<GameController>(found);
  return found;
}

void Autopilot::Poll(InputState& state, int /*frame*/, float /*time*/) {
  const bool known = static_cast<bool>(_controller);
  GameController* game = FindController();
  // A new level scene (or the same one reloaded): start from a lifted finger.
  const bool fresh = game != nullptr && !known;
  const int count = game != nullptr ? static_cast<int>(game->gateList.size()) : 0;
  const bool playing = game != nullptr && game->idx < count && game->joystick && !Fade::IsFading();
  if ((!playing || fresh) && _pressed) {
    state.PointerUp();
    _pressed = false;
    return;
  }
  if (!playing) return;
  const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  if (!_pressed) {
    // A thumb's place, low on the screen (to the right on a landscape screen, where the
    // middle is the slime's). The press only places the stick; the drag follows from the
    // next frame on.
    const float x = screen.x > screen.y ? screen.x - 0.22f * screen.y : 0.5f * screen.x;
    _origin = Vector2(x, 0.22f * screen.y);
    state.PointerDown(_origin);
    _pressed = true;
    return;
  }
  // Keep the shape of the gate just passed until the slime's body is clear of its frame, as
  // a player would; then take the next gate's.
  constexpr float kClear = 1.0f;
  int target = game->idx;
  if (target > 0 && game->slime) {
    const SceneObject* passed = game->gateList[static_cast<size_t>(target - 1)].get();
    if (passed != nullptr && game->slime->position().z < passed->transform().position().z + kClear) --target;
  }
  SceneObject* gate = game->gateList[static_cast<size_t>(target)].get();
  const GateShape* shape = gate != nullptr ? gate->GetComponent<GateShape>() : nullptr;
  const Vector2 deflection = shape != nullptr ? shape->deflection() : Vector2(0.0f);
  state.PointerMove(_origin + deflection * game->joystick->RadiusPixels(screen));
}

}  // namespace sg
