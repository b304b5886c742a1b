#pragma once
// The browser side of the frame loop: the page's pointer, touch and key events handed to the
// input state in the frame's input step, the canvas kept at the page's size times the
// device's pixel ratio, one log line per scene load, and the loop itself driven by the
// browser's frame callback. Nothing runs while the page is hidden.
#include "engine/core/World.h"
#include "engine/input/InputState.h"

#include <functional>
#include <vector>

namespace sg {

class WebPlatform final : public WorldModule {
 public:
  /// Listens to the page's events from now on.
  WebPlatform();
  ~WebPlatform() override;
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  /// Step 2 of a frame: this frame's events go to the input state.
  void PollInput(World& world) override;

  /// Runs the world's frames from the browser's frame callback, forever; afterFrame(frame)
  /// runs after each. Returns at once: the browser calls back after the caller has returned.
  static void RunFrames(World& world, std::function<void(int)> afterFrame = {});
  /// Writes the stored settings folder through to the browser's persistent storage.
  static void PersistSettings();
  /// Shows an error over the page (beside the console line).
  static void ShowError(const std::string& text);

  /// One page event, in CSS pixels from the canvas's top-left.
  struct Event {
    enum class Kind { PointerDown, PointerMove, PointerUp, Touch, Scroll, KeyDown, KeyUp };
    Kind kind = Kind::PointerMove;
    float x = 0.0f;
    float y = 0.0f;
    int id = 0;  ///< button, finger or key code
    TouchPhase phase = TouchPhase::Began;
  };
  /// For the page's callbacks: queues an event for the next input step.
  void Queue(const Event& event);
  bool hidden = false;  ///< the page is not shown (another tab, a minimised window)

 private:
  /// Sizes the canvas's pixels to its size on the page times the device's pixel ratio.
  void FitCanvas();
  std::vector<Event> _queue;
  const Scene* _loggedScene = nullptr;
};

}  // namespace sg
