#include "game/GameHud.h"

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Joystick.h"
#include "engine/graphics/Screen.h"
#include "engine/input/Input.h"
#include "game/GameController.h"

#include <algorithm>

namespace sg {
namespace {

// Layout in fractions of the screen's shorter side (sizes, and the title and bar from the
// top); the hint and the banner sit at fractions of the screen height from the top.
constexpr float kTitleTop = 0.035f, kTitleSize = 0.075f;
constexpr float kBarGap = 0.02f, kBarWidth = 0.56f, kBarHeight = 0.03f;
constexpr float kHintTop = 0.8f, kHintSize = 0.052f;
constexpr float kBannerTop = 0.3f, kBannerSize = 0.095f;
constexpr float kRowHeight = 1.4f;     ///< a text row's height, in text sizes
constexpr float kFlashSeconds = 0.3f;  ///< the hit's flash fades over this
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

Vector2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

}  // namespace

GameHud::GameHud() {
  raycastTarget = false;  // presses go through to the joystick below
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  offsetMin = {0.0f, 0.0f};
  offsetMax = {0.0f, 0.0f};
}

GameHud::Layout GameHud::LayoutFor(const Vector2& screen) {
  Layout l;
  const float w = screen.x, h = screen.y, s = std::min(w, h);
  l.unit = s;
  l.title = Rect(0.0f, kTitleTop * s, w, kTitleSize * s * kRowHeight);
  const float bw = kBarWidth * s, bh = kBarHeight * s;
  l.bar = Rect(0.5f * (w - bw), l.title.yMax() + kBarGap * s, bw, bh);
  l.hint = Rect(0.0f, kHintTop * h, w, kHintSize * s * kRowHeight);
  // The banner keeps clear of the bar on a short screen.
  l.banner = Rect(0.0f, std::max(kBannerTop * h, l.bar.yMax() + kBarGap * s), w, kBannerSize * s * kRowHeight);
  return l;
}

int GameHud::gateCount() const { return controller ? static_cast<int>(controller->gateList.size()) : 0; }
int GameHud::gatesPassed() const { return controller ? std::min(controller->idx, gateCount()) : 0; }

bool GameHud::failed() const {
  // The run stops only at a hit before the level is complete (after the last gate it goes
  // on through the glide to the fade).
  World* world = World::current();
  return controller && world != nullptr && controller->enabled() && gatesPassed() < gateCount() &&
         !world->routines().IsRunning(controller->moveCoroutine);
}

std::string_view GameHud::hintText() const {
  if (!controller) return "";
  if (failed()) return "Try again";
  return _touched ? "" : "hold and drag to squeeze";
}

std::string GameHud::bannerText() const {
  return gateCount() > 0 && gatesPassed() >= gateCount() ? "Level " + std::to_string(level) + " complete" : "";
}

void GameHud::Update() {
  _touched = _touched || Input::GetMouseButton(0);
  const bool hit = failed();
  if (hit && _failedAt < 0.0f) _failedAt = Time::time();
  // The stick shows only while the run steers.
  if (controller && controller->joystick) {
    const bool steering = !hit && gatesPassed() < gateCount();
    if (controller->joystick->enabled() != steering) controller->joystick->enabled(steering);
  }
}

void GameHud::OnGui() {
  const Layout l = LayoutFor(ScreenSize());
  LabelStyle text{kTitleSize * l.unit, kWhite, true, true};
  text.outline = true;
  DebugOverlay::Label(l.title, "LEVEL " + std::to_string(level), text);
  if (const std::string_view hint = hintText(); !hint.empty()) {
    text.height = (failed() ? kBannerSize : kHintSize) * l.unit;
    DebugOverlay::Label(failed() ? l.banner : l.hint, hint, text);
  }
  if (const std::string banner = bannerText(); !banner.empty()) {
    text.height = kBannerSize * l.unit;
    DebugOverlay::Label(l.banner, banner, text);
  }
}

void GameHud::Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const {
  const Vector2 screen = screenRect.size();
  const Layout l = LayoutFor(screen);
  // GUI rectangles have their origin at the top; quads at the bottom.
  auto flip = [&](const Rect& r) { return Rect(r.x, screen.y - r.yMax(), r.width, r.height); };
  // A red flash over the whole screen at the hit, fading out.
  if (_failedAt >= 0.0f) {
    const float left = 1.0f - (Time::time() - _failedAt) / kFlashSeconds;
    if (left > 0.0f)
      out.push_back({Rect(0.0f, 0.0f, screen.x, screen.y), Color(1.0f, 0.15f, 0.1f, 0.45f * left), nullptr, false});
  }
  // The progress bar: a track with round ends, filled from the left per gate passed.
  const Rect bar = flip(l.bar);
  const float bh = bar.height;
  // Opaque, so that the round ends do not show where they overlap the bar.
  const Color back(0.55f, 0.62f, 0.76f, 1.0f);
  auto fill = [&](float width, const Color& c) {
    if (width <= 0.0f) return;
    out.push_back({Rect(bar.x - 0.5f * bh, bar.y, bh, bh), c, nullptr, true});
    out.push_back({Rect(bar.x, bar.y, width, bh), c, nullptr, false});
    out.push_back({Rect(bar.x + width - 0.5f * bh, bar.y, bh, bh), c, nullptr, true});
  };
  fill(bar.width, back);
  const int count = gateCount();
  if (count > 0) fill(bar.width * static_cast<float>(gatesPassed()) / static_cast<float>(count), barColor);
  // Bands across the screen behind the hint and the banner, so that they read over any part
  // of the scene; each is centred on its text row.
  auto band = [&](const Rect& row, float size, float height, const Color& c) {
    const Rect r = flip(row);
    const float bandH = size * l.unit * height;
    out.push_back({Rect(0.0f, r.center().y - 0.5f * bandH, screen.x, bandH), c, nullptr, false});
  };
  const bool hit = failed();
  if (!hintText().empty() && !hit) band(l.hint, kHintSize, 1.8f, Color(0.08f, 0.1f, 0.22f, 0.4f));
  if (hit) band(l.banner, kBannerSize, 1.9f, Color(0.55f, 0.08f, 0.12f, 0.7f));
  if (!bannerText().empty()) band(l.banner, kBannerSize, 1.9f, Color(barColor.r, barColor.g, barColor.b, 0.75f));
}

void GameHud::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  v.Field("controller", controller);
  v.Field("level", level);
  v.Field("barColor", barColor);
}

}  // namespace sg
