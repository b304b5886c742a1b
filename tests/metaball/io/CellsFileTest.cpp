/*
 * Feeds JSON text to CellsFile::Parse and checks the cells that come back, or the message when the
 * text is refused. Good input is one document whose three cells differ in which optional keys they
 * give. Bad input runs through a table that pairs a text with the message it must produce.
 * CellsFile::Read is tried only on a path that cannot be opened.
 */
#include "metaball/io/CellsFile.h"

#include "support/ResultChecks.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(CellsFile, ReadsCellsWithTheirDefaults) {
  const Result<std::vector<CellsFile::Cell>> read = CellsFile::Parse(R"({"cells":[
      {"position":[0,1,2],"radius":1.5},
      {"position":[3,4,5],"radius":0,"density":-1,"color":[0.5,0.25,0],"tag":"Arm","parent":0},
      {"position":[6,7,8],"radius":2,"parent":null}]})",
                                                                      "c.json");
  ASSERT_TRUE(test::Succeeded(read));
  // This is a reference into read, so read has to outlive it and must not be reassigned while
  // cells is in use.
  const std::vector<CellsFile::Cell>& cells = read.Get();
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].position, Vector3(0, 1, 2));
  EXPECT_EQ(cells[0].radius, 1.5f);
  // The first cell gives only position and radius, so these four values are the defaults: density
  // 1, white, an empty tag and parent -1 for none.
  EXPECT_EQ(cells[0].density, 1.0f);
  EXPECT_EQ(cells[0].color, Vector3(1.0f));
  EXPECT_EQ(cells[0].tag, "");
  EXPECT_EQ(cells[0].parent, -1);
  EXPECT_EQ(cells[1].density, -1.0f);
  EXPECT_EQ(cells[1].color, Vector3(0.5f, 0.25f, 0.0f));
  EXPECT_EQ(cells[1].tag, "Arm");
  EXPECT_EQ(cells[1].parent, 0);
  // An explicit null parent reads the same as a missing one.
  EXPECT_EQ(cells[2].parent, -1);
}

// Numbers can fail at two stages: 1e39 is valid JSON but exceeds the float range, so the cell is
// refused, while 1e400 already overflows in the JSON parser. A parent must be an index below the
// cell's own: cells[1] may name 0, but not 1, which is itself.
TEST(CellsFile, MessagesNameTheFileAndTheCell) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"cells":[)", "c.json: not valid JSON"},
      {R"([1,2])", "c.json: is not an object"},
      {R"({"cell":[]})", "c.json: unknown key \"cell\""},
      {R"({})", "c.json: needs a \"cells\" list"},
      {R"({"cells":[{"position":[0,0,0],"radius":1}, 5]})", "c.json: cells[1]: is not an object"},
      {R"({"cells":[{"radius":1}]})", "c.json: cells[0]: position is missing"},
      {R"({"cells":[{"position":[0,0],"radius":1}]})", "c.json: cells[0]: position is not a list of 3 numbers"},
      {R"({"cells":[{"position":[0,"a",0],"radius":1}]})",
       "cells[0]: position has a value that is not a finite number"},
      {R"({"cells":[{"position":[0,0,1e39],"radius":1}]})",
       "cells[0]: position has a value that is not a finite number"},
      {R"({"cells":[{"position":[0,0,0]}]})", "c.json: cells[0]: radius is missing"},
      {R"({"cells":[{"position":[0,0,0],"radius":-0.5}]})", "c.json: cells[0]: radius is negative (-0.5)"},
      {R"({"cells":[{"position":[0,0,0],"radius":1e400}]})",
       "c.json: not valid JSON (number overflow parsing '1e400' at cells[0].radius)"},
      {R"({"cells":[{"position":[0,0,0],"radius":1,"density":"x"}]})", "cells[0]: density is not a finite number"},
      {R"({"cells":[{"position":[0,0,0],"radius":1,"color":[1,1]}]})", "cells[0]: color is not a list of 3 numbers"},
      {R"({"cells":[{"position":[0,0,0],"radius":1,"tag":3}]})", "cells[0]: tag is not a string"},
      {R"({"cells":[{"position":[0,0,0],"radius":1,"raduis":2}]})", "cells[0]: unknown key \"raduis\""},
      {R"({"cells":[{"position":[0,0,0],"radius":1,"pos\nition":2}]})", "cells[0]: unknown key \"pos\\nition\""},
      {R"({"cells":[{"position":[0,0,0],"radius":1},{"position":[0,0,0],"radius":1,"parent":1}]})",
       "c.json: cells[1]: parent 1 is not an earlier cell"},
      {R"({"cells":[{"position":[0,0,0],"radius":1},{"position":[0,0,0],"radius":1,"parent":-2}]})",
       "cells[1]: parent -2 is not an earlier cell"},
      {R"({"cells":[{"position":[0,0,0],"radius":1,"parent":0.5}]})", "cells[0]: parent is not an integer"},
  };
  for (const auto& c : cases) {
    const Result<std::vector<CellsFile::Cell>> read = CellsFile::Parse(c.text, "c.json");
    ASSERT_TRUE(read.HasError()) << c.text;
    // A substring is enough, since several expected messages leave out the file name or the
    // parser's detail.
    EXPECT_NE(read.GetError().find(c.message), std::string::npos) << c.text << "\n -> " << read.GetError();
  }
}

TEST(CellsFile, AMissingFileIsNamed) {
  const std::string message = CellsFile::Read("no/such/cells.json").GetError();
  // Searching backwards from position 0 can match only at the start, so the message must begin
  // with the path.
  EXPECT_EQ(message.rfind("no/such/cells.json: cannot open", 0), 0u) << message;
}

}  // namespace
}  // namespace sg
