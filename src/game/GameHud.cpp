#include "game/GameHud.h"

#include "engine/core/Fields.h"
#include "engine/graphics/DebugOverlay.h"
#include "engine/graphics/Screen.h"
#include "engine/input/Input.h"
#include "game/GameController.h"

#include <algorithm>

namespace sg {
namespace {

// Layout in fractions: heights of the screen's shorter side, positions of the screen height
// from the top.
constexpr float kLevelTop = 0.035f, kLevelSize = 0.075f;
constexpr float kBarTop = 0.1f, kBarWidth = 0.56f, kBarHeight = 0.03f;
constexpr float kHintTop = 0.8f, kHintSize = 0.052f;
constexpr float kBannerTop = 0.3f, kBannerSize = 0.11f;
constexpr float kRowHeight = 1.4f;  ///< a text row's height, in text sizes

struct Layout {
  float w, h, s;
  explicit Layout(const Vector2& screen) : w(screen.x), h(screen.y), s(std::min(screen.x, screen.y)) {}
  /// A GUI rectangle (top-left origin) across the screen at a fraction of its height.
  Rect Row(float top, float size) const { return {0.0f, top * h, w, size * s * kRowHeight}; }
};

Vector2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

}  // namespace

GameHud::GameHud() {
  raycastTarget = false;  // presses go through to the joystick below
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  offsetMin = {0.0f, 0.0f};
  offsetMax = {0.0f, 0.0f};
}

int GameHud::gateCount() const { return controller ? static_cast<int>(controller->gateList.size()) : 0; }
int GameHud::gatesPassed() const { return controller ? std::min(controller->idx, gateCount()) : 0; }

std::string_view GameHud::hintText() const { return _touched || !controller ? "" : "hold and drag to squeeze"; }

std::string_view GameHud::bannerText() const {
  return gateCount() > 0 && gatesPassed() >= gateCount() ? "Level complete" : "";
}

void GameHud::Update() { _touched = _touched || Input::GetMouseButton(0); }

void GameHud::OnGui() {
  const Layout l(ScreenSize());
  const Color white(1.0f, 1.0f, 1.0f, 1.0f);
  DebugOverlay::Label(l.Row(kLevelTop, kLevelSize), "LEVEL " + std::to_string(level),
                      {kLevelSize * l.s, white, true, true});
  if (const std::string_view hint = hintText(); !hint.empty())
    DebugOverlay::Label(l.Row(kHintTop, kHintSize), hint, {kHintSize * l.s, white, true, true});
  if (const std::string_view banner = bannerText(); !banner.empty())
    DebugOverlay::Label(l.Row(kBannerTop, kBannerSize), banner, {kBannerSize * l.s, white, true, true});
}

void GameHud::Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const {
  const Layout l(screenRect.size());
  // The progress bar: a track with round ends, filled from the left per gate passed.
  const float bw = kBarWidth * l.s, bh = kBarHeight * l.s;
  const float x0 = 0.5f * (l.w - bw), y0 = l.h * (1.0f - kBarTop) - bh;
  // Opaque, so that the round ends do not show where they overlap the bar.
  const Color back(0.55f, 0.62f, 0.76f, 1.0f);
  auto bar = [&](float width, const Color& c) {
    if (width <= 0.0f) return;
    out.push_back({Rect(x0 - 0.5f * bh, y0, bh, bh), c, nullptr, true});
    out.push_back({Rect(x0, y0, width, bh), c, nullptr, false});
    out.push_back({Rect(x0 + width - 0.5f * bh, y0, bh, bh), c, nullptr, true});
  };
  bar(bw, back);
  const int count = gateCount();
  if (count > 0) bar(bw * static_cast<float>(gatesPassed()) / static_cast<float>(count), barColor);
  // Bands across the screen behind the hint and the banner, so that they read over any part
  // of the scene; each is centred on its text row.
  auto band = [&](float rowTop, float size, float height, const Color& c) {
    const float bandH = size * l.s * height;
    const float top = l.h * (1.0f - rowTop) + 0.5f * (bandH - size * l.s * kRowHeight);
    out.push_back({Rect(0.0f, top - bandH, l.w, bandH), c, nullptr, false});
  };
  if (!hintText().empty()) band(kHintTop, kHintSize, 1.8f, Color(0.08f, 0.1f, 0.22f, 0.4f));
  if (!bannerText().empty()) band(kBannerTop, kBannerSize, 1.9f, Color(barColor.r, barColor.g, barColor.b, 0.75f));
}

void GameHud::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  v.Field("controller", controller);
  v.Field("level", level);
  v.Field("barColor", barColor);
}

}  // namespace sg
