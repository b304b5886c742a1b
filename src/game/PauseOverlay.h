#pragma once
// Pauses the gate run: Escape, or the window losing focus (the world was suspended), stops
// game time (time scale 0) and dims the screen with "Paused — press to continue"; a press
// resumes. The pause is the time scale itself, so it holds across a scene load. While paused
// the overlay takes the presses, so that the one that resumes does not steer.
#include "engine/graphics/Graphic.h"

#include <string_view>

namespace sg {

class PauseOverlay final : public Graphic {
 public:
  PauseOverlay();

  static constexpr std::string_view kText = "Paused \u2014 press to continue";
  /// Game time is stopped.
  static bool paused();

  void Update() override;
  void OnGui() override;
  void Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const override;
  std::string TypeName() const override { return "PauseOverlay"; }

 private:
  int _suspensions = -1;  ///< the world's suspension count last seen; -1: not yet read
};

}  // namespace sg
