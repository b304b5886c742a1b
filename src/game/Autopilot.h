#pragma once
// Plays the gate run through the same pointer a person uses: once no fade covers the
// screen it presses low in the middle of the screen, then drags to the joystick deflection that
// the next gate's GateShape asks for, once the slime is a body's depth past the previous
// gate; it lets go after the last gate. It reads the level scene
// only to choose where to drag.
#include "engine/core/Object.h"
#include "engine/input/InputSource.h"

namespace sg {

class GameController;
class World;

class Autopilot final : public InputSource {
 public:
  /// Drives the pointer of the levels that run in world.
  explicit Autopilot(World& world);

  void Poll(InputState& state, int frame, float time) override;

 private:
  GameController* FindController();

  World& _world;
  Ref<GameController> _controller;
  bool _pressed = false;
  Vector2 _origin{0.0f};
};

}  // namespace sg
