#pragma once
// The gate run's overlay: the level number, a progress bar of gates passed, a one-line hint
// until the finger first goes down, a flash and "Try again" after a hit, and a banner once
// the last gate is passed (the closing glide). It reads the controller's public state and
// hides the joystick while the run takes no steering (after a hit, after the last gate), so
// that a press then shows no dead stick. Sizes and places follow the shorter screen side, so
// portrait, landscape and square windows keep the same layout.
#include "engine/core/Object.h"
#include "engine/graphics/Graphic.h"

#include <string>
#include <string_view>

namespace sg {

class GameController;

class GameHud final : public Graphic {
 public:
  GameHud();

  Ref<GameController> controller;
  int level = 1;  ///< number shown
  Color barColor{0.2f, 0.86f, 0.42f, 1.0f};

  /// Where the HUD's parts go on a screen of that size: GUI rectangles (top-left origin).
  struct Layout {
    Rect title, bar, hint, banner;
    float unit = 0.0f;  ///< the shorter screen side, pixels
  };
  static Layout LayoutFor(const Vector2& screen);

  /// Gates passed so far and in all (0, 0 without a controller).
  int gatesPassed() const;
  int gateCount() const;
  /// The run has stopped at a hit: the level starts over after the wait.
  bool failed() const;
  /// The texts shown this frame; empty when hidden.
  std::string_view hintText() const;
  std::string bannerText() const;

  void Update() override;
  void OnGui() override;
  void Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "GameHud"; }

 private:
  bool _touched = false;    ///< the finger went down since the level started
  float _failedAt = -1.0f;  ///< scaled time the hit was first seen; -1: no hit
};

}  // namespace sg
