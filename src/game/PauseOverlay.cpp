/*
 * Turns Escape, a lost focus or a press into writes of the global time scale; the dimming, the
 * text and the taking of presses all follow from that scale.
 */
#include "game/PauseOverlay.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Screen.h"
#include "engine/input/Input.h"

#include <algorithm>

namespace sg {

PauseOverlay::PauseOverlay() {
  raycastTarget = false;
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  offsetMin = {0.0f, 0.0f};
  offsetMax = {0.0f, 0.0f};
}

// Only an exact 0 counts, so a slowed scale such as 0.5 is no pause.
bool PauseOverlay::paused() { return Time::timeScale() == 0.0f; }

void PauseOverlay::Update() {
  World* world = World::current();
  const int suspensions = world != nullptr ? world->suspensions : 0;
  // The first update only records the count, as -1 marks it unread. It is stored while paused too,
  // so a suspension during a pause does not pause again after the resume.
  const bool lostFocus = _suspensions >= 0 && suspensions != _suspensions;
  _suspensions = suspensions;
  if (paused()) {
    if (Input::GetMouseButtonDown(0) || Input::touchCount() > 0) Time::timeScale(1.0f);
  } else if (Input::GetKeyDown(KeyCode::Escape) || lostFocus) {
    Time::timeScale(0.0f);
  }
  raycastTarget = paused();
}

void PauseOverlay::OnGui() {
  if (!paused()) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const float size = 0.06f * std::min(w, h);
  LabelStyle style{size, Color::white(), true, true};
  style.outline = true;
  DebugOverlay::Label(Rect(0.0f, 0.5f * h - size, w, 2.0f * size), kText, style);
}

void PauseOverlay::Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const {
  if (paused()) out.push_back({screenRect, Color(0.05f, 0.07f, 0.18f, 0.55f), nullptr, false});
}

}  // namespace sg
