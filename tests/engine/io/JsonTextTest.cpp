/*
 * Checks that JsonText::Parse refuses text that is too deep, ambiguous, out of range or followed
 * by more text, and that its errors say where. A second test covers Excerpt, which shortens a
 * value for use in messages.
 */
#include "engine/io/JsonText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg {
namespace {

// Nested(2) gives "[[]]": the depth counts the innermost, empty array too.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonText, RefusesWhatALenientReaderWouldMisread) {
  const struct {
    const char* what;
    std::string text;
    const char* error;  ///< empty: the text is read
  } cases[] = {
      {"deepest nesting allowed", Nested(JsonText::kMaxDepth), ""},
      {"one level deeper", Nested(JsonText::kMaxDepth + 1), "nesting deeper than 64 levels at [0][0][0][0][0]"},
      {"hostile nesting", R"({"a":)" + Nested(100000) + "}", "nesting deeper than 64 levels at a[0][0]"},
      {"number beyond double", R"({"a":[1,{"b":[0,1e999]}]})",
       "not valid JSON (number overflow parsing '1e999' at a[1].b[1])"},
      {"duplicate key", R"({"a":{"b":1,"c":2,"b":3}})", "duplicate key \"b\" at a.b"},
      {"duplicate key with a line break", R"({"a\nb":{"":1,"":2}})", "duplicate key \"\" at a\\nb."},
      {"same key in two objects", R"([{"b":1},{"b":2}])", ""},
      {"text after the document", R"({"a":1} x)", "not valid JSON (parse error at line 1, column 9"},
      {"text after a NUL byte", std::string(R"({"a":1})") + '\0' + "junk", "not valid JSON (a NUL byte at byte 7)"},
      {"empty", "", "not valid JSON ("},
  };
  for (const auto& c : cases) {
    const Result<nlohmann::ordered_json> read = JsonText::Parse<nlohmann::ordered_json>(c.text);
    if (*c.error == '\0') {
      EXPECT_TRUE(read.IsValid()) << c.what << ": " << (read.HasError() ? read.GetError() : "");
      continue;
    }
    ASSERT_TRUE(read.HasError()) << c.what;
    // rfind with position 0 can match only at the start, so this is a prefix test; what follows,
    // such as the parser's own wording, is left open.
    EXPECT_EQ(read.GetError().rfind(c.error, 0), 0u) << c.what << ": " << read.GetError();
    // The bound matters for the 100000 nested arrays, where a full path to the fault would be far
    // longer.
    EXPECT_LT(read.GetError().size(), 200u) << c.what << ": a short line";
  }
}

TEST(JsonText, ExcerptsAreShortAndValidUtf8) {
  // The inner parentheses make a vector of 2000 ones; braces would make one of the two numbers
  // 2000 and 1.
  const nlohmann::json big(std::vector<int>(2000, 1));
  EXPECT_EQ(JsonText::Excerpt(big), "[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,...");
  // The lone byte 0xFF is not valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD; dump() with
  // its default settings would throw here.
  EXPECT_EQ(JsonText::Excerpt(nlohmann::json("\xff")), "\"\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace sg
