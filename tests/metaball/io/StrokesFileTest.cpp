/*
 * Checks how StrokesFile::Parse turns JSON into a surface and a list of strokes, and which message
 * it gives when it refuses. Two good documents cover the defaults and the explicit values.
 * SamplesPerAxis is tested alone, since its result decides whether a grid is too large to accept.
 * The bad texts then go through a table of expected messages.
 */
#include "metaball/io/StrokesFile.h"

#include "support/ResultChecks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sg {
namespace {

TEST(StrokesFile, ReadsSurfaceAndStrokesWithTheirDefaults) {
  Result<StrokesFile::Contents> read = StrokesFile::Parse(R"({"strokes":[
      {"shape":"sphere"},
      {"shape":"box","position":[1,2,3],"rotation":[0,90,0],"scale":[2,2,2],"extents":[1,0.5,0.25],
       "powerScale":0.5,"fadeRadius":0,"subtract":true}]})",
                                                          "s.json");
  ASSERT_TRUE(test::Succeeded(read));
  // The surface and strokes are copied out because read is assigned a second result further down.
  StrokesFile::Surface surface = read.Get().surface;
  const std::vector<StrokesFile::Stroke> strokes = read.Get().strokes;
  // The document has no surface object, so these are the defaults.
  EXPECT_EQ(surface.center, Vector3(0.0f));
  EXPECT_EQ(surface.size, Vector3(10.0f));
  EXPECT_EQ(surface.gridSize, 0.2f);
  EXPECT_EQ(surface.threshold, 0.15f);
  EXPECT_FALSE(surface.reverse);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0].shape, StrokesFile::Stroke::Shape::Sphere);
  EXPECT_EQ(strokes[0].radius, 1.0f);
  EXPECT_EQ(strokes[0].fadeRadius, 0.2f);
  // The sign carries the subtract flag: the plain sphere gives 1, while the box with powerScale
  // 0.5 and subtract set gives -0.5.
  EXPECT_EQ(strokes[0].SignedPowerScale(), 1.0f);
  EXPECT_EQ(strokes[1].shape, StrokesFile::Stroke::Shape::Box);
  EXPECT_EQ(strokes[1].position, Vector3(1, 2, 3));
  EXPECT_EQ(strokes[1].rotation, Vector3(0, 90, 0));
  EXPECT_EQ(strokes[1].extents, Vector3(1, 0.5f, 0.25f));
  EXPECT_EQ(strokes[1].fadeRadius, 0.0f);
  EXPECT_EQ(strokes[1].SignedPowerScale(), -0.5f);

  read = StrokesFile::Parse(R"({"surface":{"center":[1,0,0],"size":[4,2,0],"gridSize":0.5,"threshold":0.5,
      "reverse":true},"strokes":[]})",
                            "s.json");
  ASSERT_TRUE(test::Succeeded(read));
  surface = read.Get().surface;
  // A size of 0 on an axis is accepted; only negative components are refused.
  EXPECT_EQ(surface.size, Vector3(4, 2, 0));
  EXPECT_EQ(surface.gridSize, 0.5f);
  EXPECT_TRUE(surface.reverse);
  EXPECT_TRUE(read.Get().strokes.empty());
}

// The count is 2 * (ceil(half size / grid size) + 1), so even a half size of 0 gives 2 samples.
TEST(StrokesFile, SamplesPerAxisFollowTheGrid) {
  EXPECT_EQ(StrokesFile::SamplesPerAxis(5.0f, 0.2f), 52);  // the default box: 2 * (25 + 1)
  EXPECT_EQ(StrokesFile::SamplesPerAxis(0.0f, 0.2f), 2);
  EXPECT_EQ(StrokesFile::SamplesPerAxis(1.0f, 0.3f), 10);  // ceil(3.33) = 4
  // The quotient is about 1e20, beyond a 64-bit integer, so the count has to stay in floating
  // point.
  EXPECT_EQ(StrokesFile::SamplesPerAxis(1.0f, 1e-20f), 2.0 * (static_cast<double>(1.0f / 1e-20f) + 1.0));  // no wrap
  // Here 1e30 / 1e-20 exceeds the float range, and the result must be infinity rather than some
  // small number that would pass a limit.
  EXPECT_EQ(StrokesFile::SamplesPerAxis(1e30f, 1e-20f), HUGE_VAL);
}

TEST(StrokesFile, MessagesNameTheFileAndTheItem) {
  // The grid limit applies to all three axes together. With the default size of 10 and gridSize
  // 0.01, an axis has 2 * (500 + 1) = 1002 samples, and 1002 cubed is 1006012008. The allowed keys
  // depend on the shape: radius belongs to a sphere and extents to a box.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"strokes":[})", "s.json: not valid JSON"},
      {R"({"surface":{}})", "s.json: needs a \"strokes\" list"},
      {R"({"strokes":[],"brushes":[]})", "s.json: unknown key \"brushes\""},
      {R"({"surface":{"gridSize":0},"strokes":[]})", "s.json: surface: gridSize is not positive (0)"},
      {R"({"surface":{"gridSize":0.01},"strokes":[]})", "surface: gridSize 0.01 makes a grid of 1006012008 samples, more than 1000000"},
      {R"({"surface":{"size":[1,-1,1]},"strokes":[]})", "surface: size has a negative component"},
      {R"({"surface":{"threshold":null},"strokes":[]})", "surface: threshold is not a finite number"},
      {R"({"surface":{"reverse":1},"strokes":[]})", "surface: reverse is not true or false"},
      {R"({"strokes":[{"shape":"sphere"},{}]})", "s.json: strokes[1]: shape is missing"},
      {R"({"strokes":[{"shape":"cone"}]})", "s.json: strokes[0]: shape is \"cone\", not \"sphere\" or \"box\""},
      {R"({"strokes":[{"shape":"sphere","radius":-1}]})", "strokes[0]: radius is negative (-1)"},
      {R"({"strokes":[{"shape":"sphere","extents":[1,1,1]}]})", "strokes[0]: unknown key \"extents\""},
      {R"({"strokes":[{"shape":"box","radius":1}]})", "strokes[0]: unknown key \"radius\""},
      {R"({"strokes":[{"shape":"box","extents":[1,-1,1]}]})", "strokes[0]: extents has a negative component"},
      {R"({"strokes":[{"shape":"box","scale":[1,0,1]}]})", "strokes[0]: scale has a zero component"},
      {R"({"strokes":[{"shape":"box","position":[1e39,0,0]}]})", "strokes[0]: position has a value that is not a finite"},
      {R"({"strokes":[{"shape":"sphere","fadeRadius":"soft"}]})", "strokes[0]: fadeRadius is not a finite number"},
  };
  for (const auto& c : cases) {
    const std::string message = StrokesFile::Parse(c.text, "s.json").GetError();
    // If a text were accepted, the message would not contain the expected words, so this check
    // also catches missing errors.
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << "\n -> " << message;
  }
}

}  // namespace
}  // namespace sg
