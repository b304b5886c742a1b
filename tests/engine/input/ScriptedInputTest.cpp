/*
 * Checks that a JSON input script is parsed strictly and replayed into an InputState at the right
 * frames. The timeline tests load a script, poll it once per frame and compare a one-line text of
 * the whole state with the expected line, so an unwanted side effect on another key, axis or touch
 * fails as well. The other tests cover the error messages and loading from a file. When the text
 * format in Describe changes, the expected lines in the table must change with it.
 */
#include "engine/input/ScriptedInput.h"

#include "support/CaseNames.h"

#include <unistd.h>

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace sg {
namespace {

using test::PrintTo;

// One line per frame: pointer flags (Held, Down, Up) and position, keys with any flag set,
// the two axes, and the touches as id:phase(position).
std::string Describe(const InputState& s) {
  const auto flags = [](bool held, bool down, bool up) {
    return fmt::format("{}{}{}", held ? 'H' : '.', down ? 'D' : '.', up ? 'U' : '.');
  };
  std::string out = fmt::format("ptr={}({},{})",
                                flags(s.GetMouseButton(0), s.GetMouseButtonDown(0), s.GetMouseButtonUp(0)),
                                s.pointerPosition().x, s.pointerPosition().y);
  out += " keys=[";
  // Empty for the first key and a space from then on, so the list has no stray blank at either
  // end.
  const char* separator = "";
  // Keys come out in the order of their code values, not in the order they were pressed. This is
  // why LeftArrow stands before D in the expected lines although D went down first.
  for (int k = 1; k < KeyCodeCount; ++k) {
    const KeyCode key = static_cast<KeyCode>(k);
    // A key released in this frame is no longer held but still has its up flag, so all three are
    // tested.
    if (!s.GetKey(key) && !s.GetKeyDown(key) && !s.GetKeyUp(key)) continue;
    const std::string keyFlags = flags(s.GetKey(key), s.GetKeyDown(key), s.GetKeyUp(key));
    out += fmt::format("{}{}:{}", separator, KeyCodeName(key), keyFlags);
    separator = " ";
  }
  // The axis getter returns an optional that is empty for unknown names; these two names are
  // known, so it can be dereferenced.
  out += fmt::format("] axis=({},{}) touches=[", *s.GetAxis("Horizontal"), *s.GetAxis("Vertical"));
  for (const Touch& t : s.touches()) {
    // The letters are indexed by the enum's value, so they must stay in the order Began, Moved,
    // Stationary, Ended.
    const char phase = "BMSE"[static_cast<int>(t.phase)];
    // The first touch is recognised by its address, which works because the loop variable is a
    // reference into the list and not a copy.
    out += fmt::format("{}{}:{}({},{})", &t == &s.touches().front() ? "" : " ", t.fingerId, phase, t.position.x,
                       t.position.y);
  }
  return out + "]";
}

// The number of expected lines also sets how many frames are run, so a case needs a line for each
// frame up to its last event, or the script will not be finished at the end.
struct TimelineCase {
  const char* name;
  const char* script;
  std::vector<std::string> frames;  ///< Describe() of frames 0, 1, 2, ...
  bool multiTouch = true;
  float dt = 0.1f;  ///< seconds per frame
};

class ScriptedTimeline : public testing::TestWithParam<TimelineCase> {};

TEST_P(ScriptedTimeline, GivesTheExpectedStatePerFrame) {
  const TimelineCase& c = GetParam();
  Result<ScriptedInput> loaded = ScriptedInput::FromString(c.script, "timeline");
  ASSERT_TRUE(loaded.IsValid()) << loaded.GetError();
  InputState state;
  // Set before the first frame, so it is already in force when the script's first touch begins.
  state.multiTouchEnabled(c.multiTouch);
  float time = 0.0f;
  for (int frame = 0; frame < static_cast<int>(c.frames.size()); ++frame) {
    // The order matters: BeginFrame clears the edges of the frame before, then Poll adds the new
    // ones. The other way round, a down edge would be gone before Describe reads it.
    state.BeginFrame();
    loaded.Get().Poll(state, frame, time);
    EXPECT_EQ(Describe(state), c.frames[static_cast<std::size_t>(frame)]) << "frame " << frame;
    // Frame 0 runs at time 0 and frame 3 at about 0.3, which is where events keyed to 0.3 seconds
    // are due.
    time += c.dt;
  }
  // The expected frames must use up all the events.
  EXPECT_TRUE(loaded.Get().finished());
}

// Events may be listed in any order, as the Space release at frame 3 written before its press
// shows. A press and release in the same frame are spread over two: the tap reads HD. at frame 1,
// already at the release position (30, 20), and ..U at frame 2. Opposite keys cancel, so D with
// LeftArrow gives 0, and letting go of D gives -1. With 0.1 seconds per frame, an event at time
// 0.05 is too late for frame 0 and fires in frame 1.
const TimelineCase timelines[] = {
    {"PointerPressMoveRelease",
     R"({"events":[{"frame":1,"pointer":"down","x":640,"y":360},{"frame":2,"pointer":"move","x":700,"y":360},
                   {"frame":3,"pointer":"up"}]})",
     {"ptr=...(0,0) keys=[] axis=(0,0) touches=[]",
      "ptr=HD.(640,360) keys=[] axis=(0,0) touches=[]",
      "ptr=H..(700,360) keys=[] axis=(0,0) touches=[]",
      "ptr=..U(700,360) keys=[] axis=(0,0) touches=[]",
      "ptr=...(700,360) keys=[] axis=(0,0) touches=[]"}},
    {"TapInsideOneFrameIsHeldForThatFrame",
     R"({"events":[{"frame":1,"pointer":"down","x":10,"y":20},{"frame":1,"pointer":"up","x":30,"y":20}]})",
     {"ptr=...(0,0) keys=[] axis=(0,0) touches=[]",
      "ptr=HD.(30,20) keys=[] axis=(0,0) touches=[]",
      "ptr=..U(30,20) keys=[] axis=(0,0) touches=[]",
      "ptr=...(30,20) keys=[] axis=(0,0) touches=[]"}},
    {"KeyEdgesLastOneFrame",
     R"({"events":[{"frame":3,"key":"Space","action":"up"},{"frame":1,"key":"Space","action":"down"},
                   {"frame":2,"key":"LeftShift","action":"down"},{"frame":2,"key":"LeftShift","action":"up"}]})",
     {"ptr=...(0,0) keys=[] axis=(0,0) touches=[]",
      "ptr=...(0,0) keys=[Space:HD.] axis=(0,0) touches=[]",
      "ptr=...(0,0) keys=[Space:H.. LeftShift:HD.] axis=(0,0) touches=[]",
      "ptr=...(0,0) keys=[Space:..U LeftShift:..U] axis=(0,0) touches=[]",
      "ptr=...(0,0) keys=[] axis=(0,0) touches=[]"}},
    {"AxesFromArrowsAndWasd",
     R"({"events":[{"frame":1,"key":"D","action":"down"},{"frame":2,"key":"LeftArrow","action":"down"},
                   {"frame":3,"key":"D","action":"up"},{"frame":3,"key":"W","action":"down"},
                   {"frame":4,"key":"DownArrow","action":"down"},{"frame":5,"key":"W","action":"up"}]})",
     {"ptr=...(0,0) keys=[] axis=(0,0) touches=[]",
      "ptr=...(0,0) keys=[D:HD.] axis=(1,0) touches=[]",
      "ptr=...(0,0) keys=[LeftArrow:HD. D:H..] axis=(0,0) touches=[]",
      "ptr=...(0,0) keys=[LeftArrow:H.. D:..U W:HD.] axis=(-1,1) touches=[]",
      "ptr=...(0,0) keys=[DownArrow:HD. LeftArrow:H.. W:H..] axis=(-1,0) touches=[]",
      "ptr=...(0,0) keys=[DownArrow:H.. LeftArrow:H.. W:..U] axis=(-1,-1) touches=[]"}},
    {"AxisValueOverridesKeysUntilCleared",
     R"({"events":[{"frame":0,"key":"RightArrow","action":"down"},{"frame":1,"axis":"Horizontal","value":-0.5},
                   {"frame":1,"axis":"Vertical","value":1.0},{"frame":3,"axis":"Horizontal","value":null}]})",
     {"ptr=...(0,0) keys=[RightArrow:HD.] axis=(1,0) touches=[]",
      "ptr=...(0,0) keys=[RightArrow:H..] axis=(-0.5,1) touches=[]",
      "ptr=...(0,0) keys=[RightArrow:H..] axis=(-0.5,1) touches=[]",
      "ptr=...(0,0) keys=[RightArrow:H..] axis=(1,1) touches=[]"}},
    {"MultiTouchOffTracksOnlyTheFirstTouch",
     R"({"events":[{"frame":1,"touch":"began","id":1,"x":100,"y":100},
                   {"frame":2,"touch":"began","id":2,"x":300,"y":300},
                   {"frame":3,"touch":"moved","id":1,"x":110,"y":100},
                   {"frame":3,"touch":"moved","id":2,"x":310,"y":300},
                   {"frame":4,"touch":"ended","id":1},{"frame":5,"touch":"ended","id":2,"x":320,"y":300}]})",
     {"ptr=...(0,0) keys=[] axis=(0,0) touches=[]",
      "ptr=HD.(100,100) keys=[] axis=(0,0) touches=[1:B(100,100)]",
      "ptr=H..(100,100) keys=[] axis=(0,0) touches=[1:S(100,100)]",
      "ptr=H..(110,100) keys=[] axis=(0,0) touches=[1:M(110,100)]",
      "ptr=..U(110,100) keys=[] axis=(0,0) touches=[1:E(110,100)]",
      "ptr=...(110,100) keys=[] axis=(0,0) touches=[]"},
     /*multiTouch=*/false},
    {"MultiTouchOnTracksEveryTouchThePointerFollowsTheFirst",
     R"({"events":[{"frame":1,"touch":"began","id":1,"x":100,"y":100},
                   {"frame":2,"touch":"began","id":2,"x":300,"y":300},
                   {"frame":3,"touch":"moved","id":1,"x":110,"y":100},
                   {"frame":3,"touch":"moved","id":2,"x":310,"y":300},
                   {"frame":4,"touch":"ended","id":1},{"frame":5,"touch":"ended","id":2,"x":320,"y":300}]})",
     {"ptr=...(0,0) keys=[] axis=(0,0) touches=[]",
      "ptr=HD.(100,100) keys=[] axis=(0,0) touches=[1:B(100,100)]",
      "ptr=H..(100,100) keys=[] axis=(0,0) touches=[1:S(100,100) 2:B(300,300)]",
      "ptr=H..(110,100) keys=[] axis=(0,0) touches=[1:M(110,100) 2:M(310,300)]",
      "ptr=..U(110,100) keys=[] axis=(0,0) touches=[1:E(110,100) 2:S(310,300)]",
      "ptr=...(110,100) keys=[] axis=(0,0) touches=[2:E(320,300)]",
      "ptr=...(110,100) keys=[] axis=(0,0) touches=[]"}},
    {"TouchEndingInItsFirstFrameReportsBeganThenEnded",
     R"({"events":[{"frame":1,"touch":"began","id":7,"x":5,"y":6},{"frame":1,"touch":"ended","id":7}]})",
     {"ptr=...(0,0) keys=[] axis=(0,0) touches=[]",
      "ptr=HD.(5,6) keys=[] axis=(0,0) touches=[7:B(5,6)]",
      "ptr=..U(5,6) keys=[] axis=(0,0) touches=[7:E(5,6)]",
      "ptr=...(5,6) keys=[] axis=(0,0) touches=[]"}},
    {"TimeKeyedEventsFireInTheFirstFrameThatReachesThem",
     R"({"events":[{"time":0.3,"key":"Return","action":"down"},{"time":0.05,"pointer":"move","x":1,"y":2},
                   {"frame":3,"key":"Tab","action":"down"},{"time":0.3,"key":"Return","action":"up"}]})",
     {"ptr=...(0,0) keys=[] axis=(0,0) touches=[]",
      "ptr=...(1,2) keys=[] axis=(0,0) touches=[]",
      "ptr=...(1,2) keys=[] axis=(0,0) touches=[]",
      "ptr=...(1,2) keys=[Return:HD. Tab:HD.] axis=(0,0) touches=[]",
      "ptr=...(1,2) keys=[Return:..U Tab:H..] axis=(0,0) touches=[]"}},
};

// With multi-touch off, a second touch that begins while the first is down is ignored for its
// whole life, so its later move and end change nothing. With it on, both are listed, but the
// pointer follows touch 1 and is released with it; touch 2 does not take over. A scripted axis
// value wins over the keys until a null clears it: RightArrow stays held throughout, yet
// Horizontal reads -0.5 from frame 1 and returns to 1 at frame 3.
INSTANTIATE_TEST_SUITE_P(Timelines, ScriptedTimeline, testing::ValuesIn(timelines),
                         test::CaseName());

// An event needs exactly one time key and exactly one kind, and unknown fields are refused so that
// a typing mistake such as "fram" is reported. A pointer release may leave out its position, but
// giving x without y is an error.
TEST(ScriptedInput, MalformedScriptsGiveAnErrorNamingTheSourceAndEvent) {
  // The scripts are raw strings, so a \n in them reaches the parser as a JSON escape. The message
  // must show such a control character in escaped form again, which keeps the error on one line.
  struct Case {
    const char* script;
    const char* error;  ///< the whole message after "bad.json: "
  } cases[] = {
      {"not json", "not valid JSON"},
      {R"({"events":[{"frame":1,"pointer":"move","x":NaN,"y":0}]})", "not valid JSON"},
      {R"({"events":[{"frame":1,"pointer":"move","x":1e999,"y":0}]})", "not valid JSON"},
      {"[]", "must be a JSON object with an \"events\" array"},
      {"{}", "needs an \"events\" array"},
      {R"({"events":{}})", "needs an \"events\" array"},
      {R"({"events":[],"speed":2})", "unknown field \"speed\""},
      {R"({"Ev\nts":[]})", "unknown field \"Ev\\nts\""},
      {R"({"events":[{"frame":1,"key":"Sp\nace\u0000","action":"down"}]})",
       "events[0]: unknown key name \"Sp\\nace\\u0000\""},
      {R"({"events":[5]})", "events[0]: must be an object"},
      {R"({"events":[{"pointer":"down","x":1,"y":2}]})", "events[0]: needs exactly one of \"frame\" and \"time\""},
      {R"({"events":[{"frame":1,"time":1,"pointer":"up"}]})", "events[0]: needs exactly one of \"frame\" and \"time\""},
      {R"({"events":[{"frame":-1,"pointer":"up"}]})", "events[0]: \"frame\" must not be negative"},
      {R"({"events":[{"frame":1.5,"pointer":"up"}]})", "events[0]: \"frame\" must be an integer"},
      {R"({"events":[{"frame":"3","pointer":"up"}]})", "events[0]: \"frame\" must be an integer"},
      {R"({"events":[{"frame":3000000000,"pointer":"up"}]})", "events[0]: \"frame\" must be between 0 and 2147483647"},
      {R"({"events":[{"time":-0.5,"pointer":"up"}]})", "events[0]: \"time\" must not be negative"},
      {R"({"events":[{"time":"soon","pointer":"up"}]})", "events[0]: \"time\" must be a number"},
      {R"({"events":[{"frame":1}]})", "events[0]: needs exactly one of \"pointer\", \"key\", \"touch\" and \"axis\""},
      {R"({"events":[{"frame":1,"pointer":"up","key":"Space","action":"up"}]})",
       "events[0]: needs exactly one of \"pointer\", \"key\", \"touch\" and \"axis\""},
      {R"({"events":[{"frame":1,"pointer":"up"},{"frame":2,"key":"Spcae","action":"down"}]})",
       "events[1]: unknown key name \"Spcae\""},
      {R"({"events":[{"frame":1,"key":"None","action":"down"}]})", "events[0]: unknown key name \"None\""},
      {R"({"events":[{"frame":1,"key":"Space"}]})", "events[0]: missing \"action\""},
      {R"({"events":[{"frame":1,"key":"Space","action":"press"}]})",
       "events[0]: unknown key action \"press\" (down or up)"},
      {R"({"events":[{"frame":1,"key":42,"action":"down"}]})", "events[0]: \"key\" must be a text"},
      {R"({"events":[{"frame":1,"fram":2,"key":"Space","action":"down"}]})", "events[0]: unknown field \"fram\""},
      {R"({"events":[{"frame":1,"pointer":"down","x":1}]})", "events[0]: missing \"y\""},
      {R"({"events":[{"frame":1,"pointer":"up","x":1}]})", "events[0]: missing \"y\""},
      {R"({"events":[{"frame":1,"pointer":"move","x":"1","y":2}]})", "events[0]: \"x\" must be a number"},
      {R"({"events":[{"frame":1,"pointer":"move","x":1e30,"y":2}]})",
       "events[0]: \"x\" and \"y\" must be pixel positions"},
      {R"({"events":[{"frame":1,"pointer":"click","x":1,"y":2}]})",
       "events[0]: unknown pointer action \"click\" (down, move or up)"},
      {R"({"events":[{"frame":1,"pointer":"down","x":1,"y":2,"button":3}]})",
       "events[0]: \"button\" must be between 0 and 2"},
      {R"({"events":[{"frame":1,"touch":"began","x":1,"y":2}]})", "events[0]: missing \"id\""},
      {R"({"events":[{"frame":1,"touch":"stationary","id":0,"x":1,"y":2}]})",
       "events[0]: unknown touch phase \"stationary\" (began, moved or ended)"},
      {R"({"events":[{"frame":1,"axis":"Sideways","value":1}]})",
       "events[0]: unknown axis \"Sideways\" (Horizontal or Vertical)"},
      {R"({"events":[{"frame":1,"axis":"Horizontal"}]})", "events[0]: missing \"value\" (a number, or null to clear)"},
      {R"({"events":[{"frame":1,"axis":"Horizontal","value":1.5}]})", "events[0]: \"value\" must be between -1 and 1"},
      {R"({"events":[{"frame":1,"axis":"Vertical","value":"up"}]})", "events[0]: \"value\" must be a number"},
  };
  // The index in a message counts from 0, so a mistake in the second event is reported as
  // events[1]. Range checks come on top of type checks: 3000000000 is an integer but exceeds the
  // largest frame, 2147483647, and 1e30 is a number but no pixel position.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Result<ScriptedInput> loaded = ScriptedInput::FromString(c.script, "bad.json");
    // Fatal, because the error text can be read only from a failed result.
    ASSERT_TRUE(loaded.HasError());
    const std::string prefix = std::string("bad.json: ") + c.error;
    // Compares just the beginning of the message, so further text after the expected part is
    // accepted. On failure the whole message is printed.
    EXPECT_EQ(loaded.GetError().substr(0, prefix.size()), prefix) << loaded.GetError();
  }
}

TEST(ScriptedInput, LoadsFromAFileAndNamesItInErrors) {
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / fmt::format("sg-scripted-input-{}.json", ::getpid());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before FromFile opens it.
  std::ofstream(path) << R"({"events":[{"frame":0,"key":"Escape","action":"down"}]})";
  Result<ScriptedInput> loaded = ScriptedInput::FromFile(path);
  ASSERT_TRUE(loaded.IsValid()) << loaded.GetError();
  EXPECT_EQ(loaded.Get().eventCount(), 1u);
  InputState state;
  // An event for frame 0 must fire in the very first poll.
  loaded.Get().Poll(state, 0, 0.0f);
  EXPECT_TRUE(state.GetKeyDown(KeyCode::Escape));

  // Opening the stream again truncates the file, so nothing of the valid script remains.
  std::ofstream(path) << R"({"events":[{"frame":0,"key":"Esc","action":"down"}]})";
  // Errors from a file start with its full path, where FromString uses the name passed to it. Here
  // the whole message is compared.
  EXPECT_EQ(ScriptedInput::FromFile(path).GetError(), path.string() + ": events[0]: unknown key name \"Esc\"");
  std::filesystem::remove(path);
  // The path now names a file that was just removed, which must give an error result.
  const Result<ScriptedInput> missing = ScriptedInput::FromFile(path);
  EXPECT_TRUE(missing.HasError());
  // Searching backwards from position 0 can match at the start alone, so this is a starts-with
  // test. Whatever follows the fixed text is left open.
  EXPECT_EQ(missing.GetError().rfind(path.string() + ": cannot read the input script", 0), 0u) << missing.GetError();
}

}  // namespace
}  // namespace sg
