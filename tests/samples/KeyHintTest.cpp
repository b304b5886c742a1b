#include "samples/KeyHint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

// The dungeon's key strip: every item once, in order, on rows that start a new one only
// when the next item would not fit; a portrait screen takes more rows than a landscape one.
TEST(KeyHint, ItemsWrapOntoRowsThatFitTheScreen) {
  const std::string text =
      "Mouse look   WASD walk   Space shoot   Shift switch gun   Z undo   Y redo   Esc free the mouse";
  const std::vector<std::string> items = {"Mouse look", "WASD walk", "Space shoot",       "Shift switch gun",
                                          "Z undo",     "Y redo",    "Esc free the mouse"};
  struct Case {
    float width, height;
    size_t rows;
  };
  for (const Case& c : {Case{540, 960, 3}, Case{960, 540, 2}, Case{2400, 900, 1}}) {
    SCOPED_TRACE(c.width);
    const float size = KeyHint::TextHeight(c.width, c.height);
    const std::vector<std::string> rows = KeyHint::Rows(text, c.width, size);
    EXPECT_EQ(rows.size(), c.rows);
    // Joined again, the rows give the items in order.
    std::vector<std::string> seen;
    for (const std::string& row : rows) {
      size_t at = 0;
      while (at < row.size()) {
        size_t end = row.find("  ", at);
        if (end == std::string::npos) end = row.size();
        seen.push_back(row.substr(at, end - at));
        at = row.find_first_not_of(' ', end);
        if (at == std::string::npos) break;
      }
    }
    EXPECT_EQ(seen, items);
  }
  // One item wider than the screen still gets its row.
  EXPECT_EQ(KeyHint::Rows("a-very-long-single-item", 40.0f, 16.0f).size(), 1u);
  EXPECT_TRUE(KeyHint::Rows("", 540.0f, 16.0f).empty());
}

}  // namespace
}  // namespace sg
