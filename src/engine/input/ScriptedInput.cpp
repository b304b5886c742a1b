/*
 * Turns a JSON timeline into input events and feeds them to an InputState as frames pass.
 * FromString parses the text, has an EventReader check each entry, and sorts the results into two
 * lists, one keyed by frame and one by time. Poll then walks each list with its own cursor and
 * hands due events to Apply, which makes the matching InputState calls. All checking happens on
 * loading, so Apply trusts ranges and names. The cursors only move forward, so a timeline plays
 * once.
 */
#include "engine/input/ScriptedInput.h"
#include "engine/io/FileText.h"
#include "engine/io/JsonText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sg {
namespace {

using nlohmann::json;

// An event time may fall a rounding error after the frame time that should reach it.
constexpr double TimeTolerance = 1e-4;

// Reads one event object; on a fault returns false and keeps the reason.
class EventReader {
 public:
  // Keeps a reference to the entry, so the parsed document must outlive the reader.
  explicit EventReader(const json& object) : _object(object) {}
  const std::string& error() const { return _error; }

  // Always returns false, so a check can store its reason and leave in one return statement.
  bool Fail(std::string reason) {
    _error = std::move(reason);
    return false;
  }

  const json* Find(const char* name) const {
    const auto it = _object.find(name);
    return it == _object.end() ? nullptr : &*it;
  }

  // Each kind passes its own list, so a field that belongs to another kind, such as "button" on a
  // key event, is refused rather than ignored. Both "frame" and "time" are in every list because
  // Read has already made sure that just one is there.
  bool OnlyFields(std::initializer_list<const char*> allowed) {
    for (const auto& item : _object.items()) {
      const std::string& key = item.key();
      const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; });
      if (!known) return Fail(fmt::format("unknown field {}", JsonText::TextExcerpt(key)));
    }
    return true;
  }

  bool String(const char* name, std::string& out) {
    const json* v = Find(name);
    if (!v) return Fail(fmt::format("missing \"{}\"", name));
    if (!v->is_string()) return Fail(fmt::format("\"{}\" must be a text", name));
    out = v->get<std::string>();
    return true;
  }

  // An integer field in [min, max]; absent is fine when optional.
  bool Int(const char* name, int min, int max, int& out, bool optional = false) {
    const json* v = Find(name);
    // An absent optional field succeeds without touching out, so the caller's default stays, such
    // as button 0.
    if (!v) return optional || Fail(fmt::format("missing \"{}\"", name));
    if (!v->is_number_integer()) return Fail(fmt::format("\"{}\" must be an integer", name));
    // The parser stores non-negative integers as unsigned, so those are compared as unsigned:
    // 18446744073709551615 read as signed would become -1 and pass as a finger id. The cast of max
    // needs max to be 0 or more, and the low check skips unsigned values, so min must not be above
    // 0.
    const bool tooHigh = v->is_number_unsigned() ? v->get<std::uint64_t>() > static_cast<std::uint64_t>(max)
                                                 : v->get<std::int64_t>() > max;
    const bool tooLow = !v->is_number_unsigned() && v->get<std::int64_t>() < min;
    if (tooLow || tooHigh) return Fail(fmt::format("\"{}\" must be between {} and {}", name, min, max));
    out = static_cast<int>(v->get<std::int64_t>());
    return true;
  }

  bool Number(const char* name, double& out) {
    const json* v = Find(name);
    if (!v) return Fail(fmt::format("missing \"{}\"", name));
    if (!v->is_number()) return Fail(fmt::format("\"{}\" must be a number", name));
    out = v->get<double>();
    // A value that is not a number would slip through the range comparisons callers make
    // afterwards, since each of them would be false.
    if (!std::isfinite(out)) return Fail(fmt::format("\"{}\" must be a finite number", name));
    return true;
  }

  // "x" and "y" together: both needed when required, else both or neither.
  bool Position(ScriptedInput::Event& e, bool required) {
    // With only one of the two present this falls through, and Number then reports the other as
    // missing.
    if (!required && !Find("x") && !Find("y")) return true;
    double x = 0.0, y = 0.0;
    if (!Number("x", x) || !Number("y", y)) return false;
    constexpr double limit = 1e7;  // far beyond any screen, still exact in float pixels
    if (std::abs(x) > limit || std::abs(y) > limit) return Fail("\"x\" and \"y\" must be pixel positions");
    e.hasPosition = true;
    e.position = Vector2(static_cast<float>(x), static_cast<float>(y));
    return true;
  }

  // Reads the event's kind field, its own fields and the "frame" or "time" key.
  bool Read(ScriptedInput::Event& e, bool& byTime) {
    using Kind = ScriptedInput::Event::Kind;
    if (!_object.is_object()) return Fail("must be an object");
    const bool hasFrame = Find("frame") != nullptr;
    const bool hasTime = Find("time") != nullptr;
    // Equal flags mean both keys or neither, and either case is refused.
    if (hasFrame == hasTime) return Fail("needs exactly one of \"frame\" and \"time\"");
    byTime = hasTime;
    if (hasFrame) {
      const json& f = *Find("frame");
      // Int would refuse a negative frame as well, but with a message quoting the whole integer
      // range; this one is plainer.
      if (f.is_number_integer() && !f.is_number_unsigned() && f.get<std::int64_t>() < 0)
        return Fail("\"frame\" must not be negative");
      if (!Int("frame", 0, std::numeric_limits<int>::max(), e.frame)) return false;
    } else {
      if (!Number("time", e.time)) return false;
      if (e.time < 0.0) return Fail("\"time\" must not be negative");
    }

    const char* kinds[] = {"pointer", "key", "touch", "axis"};
    int found = 0;
    const char* kind = nullptr;
    // Counts the kind fields instead of stopping at the first, so an event with both "key" and
    // "touch" is refused rather than read as one of them.
    for (const char* k : kinds)
      if (Find(k)) {
        ++found;
        kind = k;
      }
    if (found != 1) return Fail("needs exactly one of \"pointer\", \"key\", \"touch\" and \"axis\"");
    const std::string_view kindName = kind;

    if (kindName == "pointer") {
      if (!OnlyFields({"frame", "time", "pointer", "x", "y", "button"})) return false;
      std::string action;
      if (!String("pointer", action)) return false;
      if (action == "down")
        e.kind = Kind::PointerDown;
      else if (action == "move")
        e.kind = Kind::PointerMove;
      else if (action == "up")
        e.kind = Kind::PointerUp;
      else
        return Fail(fmt::format("unknown pointer action {} (down, move or up)", JsonText::TextExcerpt(action)));
      // The kind has to be set by now, as it decides whether a position is required. If Position
      // fails, Int is not run, so the first reason is the one reported.
      return Position(e, e.kind != Kind::PointerUp) &&
             Int("button", 0, InputState::MouseButtonCount - 1, e.button, /*optional=*/true);
    }
    if (kindName == "key") {
      if (!OnlyFields({"frame", "time", "key", "action"})) return false;
      std::string name, action;
      if (!String("key", name)) return false;
      const std::optional<KeyCode> key = KeyCodeFromName(name);
      if (!key) return Fail(fmt::format("unknown key name {}", JsonText::TextExcerpt(name)));
      e.key = *key;
      if (!String("action", action)) return false;
      if (action == "down")
        e.kind = Kind::KeyDown;
      else if (action == "up")
        e.kind = Kind::KeyUp;
      else
        return Fail(fmt::format("unknown key action {} (down or up)", JsonText::TextExcerpt(action)));
      return true;
    }
    if (kindName == "touch") {
      if (!OnlyFields({"frame", "time", "touch", "id", "x", "y"})) return false;
      std::string phase;
      if (!String("touch", phase)) return false;
      e.kind = Kind::Touch;
      if (phase == "began")
        e.phase = TouchPhase::Began;
      else if (phase == "moved")
        e.phase = TouchPhase::Moved;
      else if (phase == "ended")
        e.phase = TouchPhase::Ended;
      else
        return Fail(fmt::format("unknown touch phase {} (began, moved or ended)", JsonText::TextExcerpt(phase)));
      // Any int is accepted as a finger id, negative ones included, but the field itself is
      // required.
      return Int("id", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), e.fingerId) &&
             Position(e, e.phase != TouchPhase::Ended);
    }
    // axis
    if (!OnlyFields({"frame", "time", "axis", "value"})) return false;
    e.kind = Kind::Axis;
    if (!String("axis", e.axisName)) return false;
    if (!InputState::IsAxisName(e.axisName))
      return Fail(fmt::format("unknown axis {} (Horizontal or Vertical)", JsonText::TextExcerpt(e.axisName)));
    const json* v = Find("value");
    if (!v) return Fail("missing \"value\" (a number, or null to clear)");
    // Null leaves axisValue empty, which Apply takes as the order to clear the override. A missing
    // "value" is an error above, so an axis is not released by an oversight.
    if (v->is_null()) return true;
    double value = 0.0;
    if (!Number("value", value)) return false;
    if (value < -1.0 || value > 1.0) return Fail("\"value\" must be between -1 and 1");
    e.axisValue = static_cast<float>(value);
    return true;
  }

 private:
  const json& _object;
  std::string _error;
};

}  // namespace

Result<ScriptedInput> ScriptedInput::FromFile(const std::filesystem::path& path) {
  const Result<std::string> text = FileText::Read(path);
  if (text.HasError())
    return Failure{fmt::format("{}: cannot read the input script ({})", path.string(), text.GetError())};
  return FromString(text.Get(), path.string());
}

Result<ScriptedInput> ScriptedInput::FromString(std::string_view text, std::string_view sourceName) {
  // Puts the source name before every reason, giving for example: input script: events[2]: missing
  // "action".
  const auto fail = [&](const std::string& reason) { return Failure{fmt::format("{}: {}", sourceName, reason)}; };
  const Result<json> parsed = JsonText::Parse<json>(text);
  if (parsed.HasError()) return fail(parsed.GetError());
  const json& doc = parsed.Get();
  if (!doc.is_object()) return fail("must be a JSON object with an \"events\" array");
  for (const auto& [key, value] : doc.items())
    if (key != "events") return fail(fmt::format("unknown field {}", JsonText::TextExcerpt(key)));
  const auto events = doc.find("events");
  // An empty array is accepted and gives a timeline that is finished from the start.
  if (events == doc.end() || !events->is_array()) return fail("needs an \"events\" array");

  ScriptedInput input;
  for (std::size_t i = 0; i < events->size(); ++i) {
    Event e;
    bool byTime = false;
    EventReader reader((*events)[i]);
    // The first bad entry rejects the whole script, so no partly loaded timeline is returned. The
    // index counts from 0 in file order, before sorting.
    if (!reader.Read(e, byTime)) return fail(fmt::format("events[{}]: {}", i, reader.error()));
    (byTime ? input._timeEvents : input._frameEvents).push_back(std::move(e));
  }
  // Poll stops at the first event that is not due, so both lists must be in ascending order. The
  // sort has to be stable: a press and a release both at frame 5 must keep their file order, or
  // the key could end up held.
  std::stable_sort(input._frameEvents.begin(), input._frameEvents.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  std::stable_sort(input._timeEvents.begin(), input._timeEvents.end(),
                   [](const Event& a, const Event& b) { return a.time < b.time; });
  return input;
}

void ScriptedInput::Apply(const Event& e, InputState& state) {
  switch (e.kind) {
    case Event::Kind::PointerDown: state.PointerDown(e.position, e.button); break;
    case Event::Kind::PointerMove: state.PointerMove(e.position); break;
    case Event::Kind::PointerUp:
      // The move comes first so that the release happens at the given position, not at the last
      // one.
      if (e.hasPosition) state.PointerMove(e.position);
      state.PointerUp(e.button);
      break;
    case Event::Kind::KeyDown: state.KeyDown(e.key); break;
    case Event::Kind::KeyUp: state.KeyUp(e.key); break;
    case Event::Kind::Touch: {
      // An end without a position ends where the touch last was.
      Vector2 position = e.position;
      // Only an end can lack a position, since Read demands one for began and moved. If no tracked
      // touch has this finger id, the position stays at (0, 0).
      if (!e.hasPosition)
        for (const Touch& t : state.touches())
          if (t.fingerId == e.fingerId) position = t.position;
      state.ApplyTouch(e.fingerId, e.phase, position);
      break;
    }
    // Both calls return false for an unknown name, and SetAxis also for a value that is not a
    // number; Read has ruled these out, so the results are not looked at.
    case Event::Kind::Axis:
      if (e.axisValue)
        state.SetAxis(e.axisName, *e.axisValue);
      else
        state.ClearAxis(e.axisName);
      break;
  }
}

// Compares with "at or before", so skipped frames are caught up: a first call at frame 7 fires the
// events of frames 5, 6 and 7 together, in order. The cursor moves on before Apply runs, so an
// event fires once even if the same frame is polled again. An event at 2.0 s already fires at
// 1.99995 s, because the tolerance lifts that to 2.00005.
void ScriptedInput::Poll(InputState& state, int frame, float time) {
  while (_nextFrameEvent < _frameEvents.size() && _frameEvents[_nextFrameEvent].frame <= frame)
    Apply(_frameEvents[_nextFrameEvent++], state);
  while (_nextTimeEvent < _timeEvents.size() &&
         _timeEvents[_nextTimeEvent].time <= static_cast<double>(time) + TimeTolerance)
    Apply(_timeEvents[_nextTimeEvent++], state);
}

bool ScriptedInput::finished() const {
  return _nextFrameEvent == _frameEvents.size() && _nextTimeEvent == _timeEvents.size();
}

}  // namespace sg
