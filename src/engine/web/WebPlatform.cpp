/*
 * Connects the browser page to the world: page callbacks turn mouse, touch, wheel and key events
 * into queued Event records, and PollInput later replays them into the input state in order of
 * arrival. RunFrames registers Frame with the browser, which calls it for each tick; Frame
 * measures the time, steps the world and reports how long the step took. The hidden flag, set by
 * the visibility callback, is shared by both paths: Queue drops events while it is set, and Frame
 * suspends the world instead of stepping it.
 */
#include "engine/web/WebPlatform.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/KeyCode.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace sg {
namespace {

constexpr const char* kCanvas = "#canvas";
using Kind = WebPlatform::Event::Kind;

// The keys the engine knows, by the page's key code names.
std::optional<KeyCode> ToKeyCode(std::string_view code) {
  struct Named {
    std::string_view code;
    KeyCode key;
  };
  static constexpr std::array<Named, 16> kNamed{{
      {"Space", KeyCode::Space},
      {"Enter", KeyCode::Return},
      {"Escape", KeyCode::Escape},
      {"Tab", KeyCode::Tab},
      {"Backspace", KeyCode::Backspace},
      {"Delete", KeyCode::Delete},
      {"ShiftLeft", KeyCode::LeftShift},
      {"ShiftRight", KeyCode::RightShift},
      {"ControlLeft", KeyCode::LeftControl},
      {"ControlRight", KeyCode::RightControl},
      {"AltLeft", KeyCode::LeftAlt},
      {"AltRight", KeyCode::RightAlt},
      {"ArrowUp", KeyCode::UpArrow},
      {"ArrowDown", KeyCode::DownArrow},
      {"ArrowLeft", KeyCode::LeftArrow},
      {"ArrowRight", KeyCode::RightArrow},
  }};
  for (const Named& n : kNamed)
    if (n.code == code) return n.key;
  // Relies on the letters, the digits and F1 to F12 each having consecutive KeyCode values: "KeyD"
  // becomes A + 3.
  const auto offset = [](KeyCode first, int k) { return static_cast<KeyCode>(static_cast<int>(first) + k); };
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return offset(KeyCode::A, code[3] - 'A');
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return offset(KeyCode::Alpha0, code[5] - '0');
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    // A character that is no digit makes n negative, and further digits cannot bring it back above
    // zero. "F12" goes 1, then 12, and gives F1 + 11, while "F0" and "F13" fall outside the range
    // below.
    for (char c : code.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : -1;
    if (n >= 1 && n <= 12) return offset(KeyCode::F1, n - 1);
  }
  return std::nullopt;
}

// The page numbers mouse buttons left, middle, right; the engine left, right, middle.
int ToButton(unsigned short button) { return button == 0 ? 0 : button == 1 ? 2 : button == 2 ? 1 : -1; }

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  auto* platform = static_cast<WebPlatform*>(user);
  WebPlatform::Event event;
  event.x = static_cast<float>(e->clientX);
  event.y = static_cast<float>(e->clientY);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    event.kind = Kind::PointerMove;
  } else {
    event.id = ToButton(e->button);
    // Buttons past the first three have no engine number; they are not queued, and the browser
    // keeps its own handling of them.
    if (event.id < 0) return EM_FALSE;
    event.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? Kind::PointerDown : Kind::PointerUp;
  }
  platform->Queue(event);
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN;  // no text selection or focus change on a press
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  auto* platform = static_cast<WebPlatform*>(user);
  // An end and a cancel both lift the finger.
  const TouchPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? TouchPhase::Began
                           : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? TouchPhase::Moved
                                                                : TouchPhase::Ended;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that are merely resting on the screen; without this test they
    // would be given the phase of another finger's event.
    if (!t.isChanged) continue;
    WebPlatform::Event event;
    event.kind = Kind::Touch;
    event.x = static_cast<float>(t.clientX);
    event.y = static_cast<float>(t.clientY);
    event.id = static_cast<int>(t.identifier);
    event.phase = phase;
    platform->Queue(event);
  }
  return EM_TRUE;  // no scrolling, zooming or copied mouse events
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* user) {
  WebPlatform::Event event;
  event.kind = Kind::Scroll;
  // Only the direction counts: a deltaY of 3 or of 120 both scroll by -1, as page deltas grow
  // downwards.
  event.y = e->deltaY < 0.0 ? 1.0f : e->deltaY > 0.0 ? -1.0f : 0.0f;  // away from the player is up
  static_cast<WebPlatform*>(user)->Queue(event);
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
  // A held key queues a single KeyDown; its repeats are consumed before the lookup.
  if (e->repeat) return EM_TRUE;
  const std::optional<KeyCode> key = ToKeyCode(e->code);
  if (!key) return EM_FALSE;  // the browser's own keys stay the browser's
  WebPlatform::Event event;
  event.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
  event.id = static_cast<int>(*key);
  static_cast<WebPlatform*>(user)->Queue(event);
  return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  // Only the flag changes here; Frame compares it with the world's state on its next call and does
  // the actual suspending.
  static_cast<WebPlatform*>(user)->hidden = e->hidden != 0;
  return EM_FALSE;
}

// Serves for both attaching and detaching: with a null platform each callback passed is null,
// which makes Emscripten remove the handler.
void Listen(WebPlatform* platform) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  // Presses start on the canvas; moves and releases are followed over the whole window.
  emscripten_set_mousedown_callback(kCanvas, platform, EM_TRUE, platform != nullptr ? OnMouse : nullptr);
  emscripten_set_mousemove_callback(window, platform, EM_TRUE, platform != nullptr ? OnMouse : nullptr);
  emscripten_set_mouseup_callback(window, platform, EM_TRUE, platform != nullptr ? OnMouse : nullptr);
  emscripten_set_wheel_callback(kCanvas, platform, EM_TRUE, platform != nullptr ? OnWheel : nullptr);
  const em_touch_callback_func touch = platform != nullptr ? OnTouch : nullptr;
  emscripten_set_touchstart_callback(kCanvas, platform, EM_TRUE, touch);
  emscripten_set_touchmove_callback(kCanvas, platform, EM_TRUE, touch);
  emscripten_set_touchend_callback(kCanvas, platform, EM_TRUE, touch);
  emscripten_set_touchcancel_callback(kCanvas, platform, EM_TRUE, touch);
  emscripten_set_keydown_callback(window, platform, EM_TRUE, platform != nullptr ? OnKey : nullptr);
  emscripten_set_keyup_callback(window, platform, EM_TRUE, platform != nullptr ? OnKey : nullptr);
  emscripten_set_visibilitychange_callback(platform, EM_TRUE, platform != nullptr ? OnVisibility : nullptr);
}

// clang-format off
EM_JS(void, web_persist_settings, (), {
  FS.syncfs(false, function(error) {
    // The sync is asynchronous, so a failure turns up only here, after PersistSettings has
    // returned.
    if (error) console.error('error: cannot write the stored settings to the browser storage: ' + error);
  });
});

EM_JS(void, web_show_error, (const char* text), {
  if (Module.showError) Module.showError(UTF8ToString(text));
});
// clang-format on

// Frame times for the page (and the browser test's figures): when the first frame was drawn,
// and how long each frame's step took, in milliseconds.
// clang-format off
EM_JS(void, web_frame_done, (double milliseconds), {
  if (Module.firstFrameAt === undefined) Module.firstFrameAt = performance.now();
  const times = Module.frameTimes || (Module.frameTimes = []);
  if (times.length < 100000) times.push(milliseconds);
});
// clang-format on

struct Loop {
  World* world = nullptr;
  // May be null when the world has no such module; the page then counts as visible.
  WebPlatform* platform = nullptr;
  std::function<void(int)> afterFrame;
  double start = 0.0;  ///< milliseconds
  // Time of the previous tick, kept up to date during suspension as well.
  double last = 0.0;
  int frame = 0;
};

void Frame(void* user) {
  auto& loop = *static_cast<Loop*>(user);
  World& world = *loop.world;
  const double now = emscripten_get_now();
  const bool hidden = loop.platform != nullptr && loop.platform->hidden;
  // Acts only when the state flips, so the release of input and the suspension count happen once
  // per pause.
  if (hidden != world.suspended) {
    world.suspended = hidden;
    if (hidden) {
      world.input().ReleaseAll();  // nothing stays pressed across a pause
      ++world.suspensions;
    }
  }
  if (world.suspended) {
    loop.last = now;  // resume without a jump
    return;
  }
  constexpr double kMaxFrameTime = 1.0 / 3.0;  // a stall never turns into a jump
  // The first operand is the cap: a gap of 16 ms gives 0.016 s, while one of 2 s gives 0.333 s.
  const double dt = std::min(kMaxFrameTime, (now - loop.last) / 1000.0);
  loop.last = now;
  // Real time is not capped and includes time spent hidden, so after a long stall it advances
  // further than dt. It is set before Step so that the step sees this frame's value.
  world.SetRealtime((now - loop.start) / 1000.0);
  world.Step(static_cast<float>(dt));
  // Covers the work of this frame, not the wait between two callbacks.
  web_frame_done(emscripten_get_now() - now);
  // Frames count from 0, and ticks spent suspended neither reach this call nor use up a number.
  if (loop.afterFrame) loop.afterFrame(loop.frame);
  ++loop.frame;
}

}  // namespace

WebPlatform::WebPlatform() {
  FitCanvas();
  Listen(this);
}

// The handlers hold a raw pointer to this object, so they must be gone before it is.
WebPlatform::~WebPlatform() { Listen(nullptr); }

void WebPlatform::Queue(const Event& event) {
  // A hidden page steps no frames to drain the queue; events kept from then would all be replayed
  // on return.
  if (!hidden) _queue.push_back(event);
}

void WebPlatform::FitCanvas() {
  double cssWidth = 0.0, cssHeight = 0.0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  const double ratio = emscripten_get_device_pixel_ratio();
  // Rounded to whole pixels: 801 CSS pixels at a ratio of 1.5 are 1201.5, which gives 1202. A
  // canvas with no size on the page still gets 1 pixel.
  const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
  const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(kCanvas, &w, &h);
  // Setting a canvas's size clears it even when the numbers are the same, so it is done only on a
  // real change.
  if (w != width || h != height) emscripten_set_canvas_element_size(kCanvas, width, height);
}

void WebPlatform::PollInput(World& world) {
  // A load since the last frame gets its line (the load itself ran in step 1).
  if (const Scene* scene = &world.activeScene(); scene != _loggedScene) {
    // The pointer is kept for comparison only and never followed, so the old scene may be gone by
    // now. It starts null, so the first poll logs a line too.
    _loggedScene = scene;
    Debug::Log("Scene loaded: " + scene->name());
  }
  // Must precede the scale below, so that this frame's events are mapped with the size the canvas
  // has now.
  FitCanvas();
  double cssWidth = 0.0, cssHeight = 0.0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  int pixelWidth = 0, pixelHeight = 0;
  emscripten_get_canvas_element_size(kCanvas, &pixelWidth, &pixelHeight);
  // The floor of 1 avoids dividing by zero when the canvas has no size on the page. With 800 by
  // 600 CSS pixels at a ratio of 2, both scales are 2 and the event point (100, 50) becomes (200,
  // 1100).
  const float sx = static_cast<float>(pixelWidth / std::max(1.0, cssWidth));
  const float sy = static_cast<float>(pixelHeight / std::max(1.0, cssHeight));
  // Screen pixels have their origin at the bottom-left with y up.
  const auto pixels = [&](const Event& e) { return Vector2(e.x * sx, static_cast<float>(pixelHeight) - e.y * sy); };
  InputState& input = world.input();
  // Order matters: a press and release that both fall between two frames are still delivered as a
  // press followed by a release.
  for (const Event& e : _queue) {
    switch (e.kind) {
      case Kind::PointerDown:
        input.PointerDown(pixels(e), e.id);
        break;
      case Kind::PointerMove:
        input.PointerMove(pixels(e));
        break;
      case Kind::PointerUp:
        // PointerUp takes only the button, so the position of the release has to be passed on
        // first.
        input.PointerMove(pixels(e));
        input.PointerUp(e.id);
        break;
      case Kind::Touch:
        input.ApplyTouch(e.id, e.phase, pixels(e));
        break;
      case Kind::Scroll:
        input.Scroll(e.y);
        break;
      case Kind::KeyDown:
        input.KeyDown(static_cast<KeyCode>(e.id));
        break;
      case Kind::KeyUp:
        input.KeyUp(static_cast<KeyCode>(e.id));
        break;
    }
  }
  // Emptied once applied, so that no event reaches the input state a second time.
  _queue.clear();
}

void WebPlatform::RunFrames(World& world, std::function<void(int)> afterFrame) {
  static Loop loop;  // lives as long as the page
  // Only the address is kept, and the callback goes on using it after this function returns, so
  // the world must outlive the loop.
  loop.world = &world;
  loop.platform = world.GetModule<WebPlatform>();
  loop.afterFrame = std::move(afterFrame);
  // Starting both clocks here keeps the first frame's dt down to the wait for the first callback,
  // and real time counts from this moment.
  loop.start = loop.last = emscripten_get_now();
  // 0 frames a second: the browser's frame callback paces the loop. No endless loop here:
  // the caller returns and the page keeps running.
  emscripten_set_main_loop_arg(Frame, &loop, 0, EM_FALSE);
}

void WebPlatform::PersistSettings() { web_persist_settings(); }

// The page decides how the text looks; without a Module.showError hook the call does nothing.
void WebPlatform::ShowError(const std::string& text) { web_show_error(text.c_str()); }

}  // namespace sg
