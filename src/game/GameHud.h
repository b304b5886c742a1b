#pragma once
// The gate run's overlay: the level number, a progress bar of gates passed, a one-line hint
// until the finger first goes down, and a banner once the last gate is passed (the closing
// glide). It only reads the controller's public state; sizes follow the shorter screen side.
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

  /// Gates passed so far and in all (0, 0 without a controller).
  int gatesPassed() const;
  int gateCount() const;
  /// The texts shown this frame; empty when hidden.
  std::string_view hintText() const;
  std::string_view bannerText() const;

  void Update() override;
  void OnGui() override;
  void Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "GameHud"; }

 private:
  bool _touched = false;  ///< the finger went down since the level started
};

}  // namespace sg
