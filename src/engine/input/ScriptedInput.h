#pragma once
// Scripted input: a JSON timeline of pointer, key, touch and axis events that drives the
// input state in headless runs, replays and tests.
//
//   {"events": [
//     {"frame": 5,  "key": "Space", "action": "down"},
//     {"frame": 6,  "key": "Space", "action": "up"},
//     {"frame": 10, "pointer": "down", "x": 640, "y": 360},
//     {"frame": 12, "pointer": "move", "x": 700, "y": 360},
//     {"frame": 20, "pointer": "up"},
//     {"time": 1.5, "touch": "began", "id": 0, "x": 100, "y": 200},
//     {"time": 2.0, "touch": "ended", "id": 0},
//     {"frame": 30, "axis": "Horizontal", "value": 1.0},
//     {"frame": 40, "axis": "Horizontal", "value": null}
//   ]}
//
// Every event has exactly one of "frame" (an integer >= 0) and "time" (seconds >= 0), and
// exactly one of:
//   "pointer": "down" | "move" | "up"; "x", "y" in pixels (origin bottom-left, y up),
//              needed for down and move, optional for up; "button": 0, 1 or 2 (default 0).
//   "key":     a key name as in KeyCode ("Space", "LeftShift", "UpArrow", "W", "F1", ...);
//              "action": "down" | "up".
//   "touch":   "began" | "moved" | "ended"; "id": an integer finger id; "x", "y" as for the
//              pointer, optional for ended.
//   "axis":    "Horizontal" | "Vertical"; "value": a number in [-1, 1] that overrides the
//              value the keys give, or null to give the axis back to the keys.
// No other fields are allowed. An event fires in the first frame whose number (or time,
// unscaled, within 0.1 ms) reaches its own, so a late start never drops events; the events
// of one frame fire in file order, those keyed by frame before those keyed by time. A press
// and its release in one frame read as a press held for that frame (see InputState).
#include "engine/core/Result.h"
#include "engine/input/InputSource.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

class ScriptedInput : public InputSource {
 public:
  /// Loads a timeline from a file; a malformed one gives an error naming the file and the
  /// index of the event at fault.
  static Result<ScriptedInput> FromFile(const std::filesystem::path& path);
  /// Loads a timeline from text; sourceName stands for the file in error messages.
  static Result<ScriptedInput> FromString(std::string_view text, std::string_view sourceName = "input script");

  /// Applies every event that is due by this frame and time and has not fired yet.
  void Poll(InputState& state, int frame, float time) override;
  /// True once every event has fired.
  bool finished() const;
  std::size_t eventCount() const { return _frameEvents.size() + _timeEvents.size(); }

  /// One entry of the timeline, as read from the script.
  struct Event {
    enum class Kind : std::uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Touch, Axis };
    Kind kind = Kind::PointerMove;
    int frame = 0;                     ///< when keyed by frame
    double time = 0.0;                 ///< seconds, when keyed by time
    bool hasPosition = false;
    Vector2 position{0.0f, 0.0f};      ///< pixels
    int button = 0;
    KeyCode key = KeyCode::None;
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    std::string axisName;
    std::optional<float> axisValue;    ///< none: give the axis back to the keys
  };

 private:
  static void Apply(const Event& e, InputState& state);

  std::vector<Event> _frameEvents;  ///< sorted by frame, file order kept within a frame
  std::vector<Event> _timeEvents;   ///< sorted by time, file order kept for equal times
  std::size_t _nextFrameEvent = 0;
  std::size_t _nextTimeEvent = 0;
};

}  // namespace sg
