#include "metaball/cells/PositionText.h"

#include "metaball/cells/MetaballCellCluster.h"
#include "metaball/cells/PositionTextError.h"
#include "metaball/cells/SkinnedMetaballCell.h"

#include <gtest/gtest.h>

#include "support/RunProgram.h"

#include <cstdlib>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

// glibc keeps the list of locale names that setlocale builds for the rest of the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
#endif

namespace sg {
namespace {

// Both classes must read items identically.
using Reader = Vector3 (*)(std::string_view);
const Reader kReaders[] = {&MetaballCellCluster::ParseVector3, &SkinnedMetaballCell::ParseVector3};

TEST(PositionText, WritesThreeDecimalsWithAPoint) {
  struct Case {
    Vector3 position;
    const char* text;
  } cases[] = {
      {{1, 2, 3}, "(1.000, 2.000, 3.000)"},
      {{-0.5f, 0, 10}, "(-0.500, 0.000, 10.000)"},
      {{2.0f / 3.0f, -0.0004f, 2.0005f}, "(0.667, -0.000, 2.000)"},  // 2.0005f lies below 2.0005
      {{0.0625f, -0.1875f, 1.5625f}, "(0.063, -0.188, 1.563)"},    // exact ties: away from zero
      {{1234567, -98765.5f, 0.001f}, "(1234567.000, -98765.500, 0.001)"},  // no digit grouping
  };
  for (const Case& c : cases) {
    std::string text;
    PositionText::AppendItem(text, c.position);
    EXPECT_EQ(text, c.text);
  }
}

TEST(PositionText, AcceptedItemForms) {
  struct Case {
    const char* item;
    Vector3 expected;
  } cases[] = {
      {"(1, 2, 3)", {1, 2, 3}},
      {"(-0.500, 0.000, 10.000)", {-0.5f, 0, 10}},
      {"cell(1.5, 2.5)tail", {1.5f, 2.5f, 0}},  // text around the brackets ignored, z stays 0
      {"(7)", {7, 0, 0}},
      {"(1, 2, 3, 4)", {1, 2, 3}},          // a fourth component is ignored
      {"(1, 2, 3, junk, )", {1, 2, 3}},     // and is not even read
      {"1, 2, 3)", {1, 2, 3}},              // no "(": read from the item's start
      {"  (\t 1 ,2 ,  3\t)  ", {1, 2, 3}},  // blanks around the numbers
      {"(+1, 1e2, -2.5E-1)", {1, 100, -0.25f}},
      {"(.5, 5., -0)", {0.5f, 5, 0}},
  };
  for (Reader read : kReaders) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.item);
      EXPECT_EQ(read(c.item), c.expected);
    }
  }
}

TEST(PositionText, RefusedItemForms) {
  const char* cases[] = {
      "",                // nothing: no ")"
      "(1, 2, 3",        // no ")"
      ")(1, 2, 3)",      // ")" before "("
      "()",              // an empty piece
      "(1, , 3)",        // an empty piece
      "(1, 2,)",         // an empty last piece
      "(1, x, 3)",       // not a number
      "(1 000, 2, 3)",   // no digit grouping
      "(1.0.0, 2, 3)",   // trailing characters after a number
      "(+-1, 2, 3)",     // two signs
      "(1e99, 2, 3)",    // beyond float
      "((1, 2, 3))",     // the piece "(1" is no number
  };
  for (Reader read : kReaders) {
    for (const char* item : cases) {
      SCOPED_TRACE(item);
      EXPECT_THROW(read(item), PositionTextError);
    }
  }
}

TEST(PositionText, ErrorNamesTheItemInAShortEscapedExcerpt) {
  struct Case {
    std::string text;
    int badItem;
    std::vector<std::string> fragments;  ///< in what()
  };
  const std::string longNumber(10000, '1');
  const Case cases[] = {
      {"(1, 2, 3);(4, five, 6)", 1, {"at index 1 \"(4, five, 6)\"", "\" five\" is not a number"}},
      {"(1, 2, 3);(4,\n5", 1, {"\"(4,\\n5\"", "no closing"}},
      {"(" + longNumber + ", 2, 3)", 0, {"\"(1111", "...: \"1111", "... is out of range"}},
      {"(\xff, 2, 3)", 0, {"is not a number"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    try {
      PositionText::ParseItems(c.text);
      ADD_FAILURE() << "no error raised";
    } catch (const PositionTextError& e) {
      const std::string what = e.what();
      EXPECT_EQ(e.ItemIndex(), c.badItem);
      EXPECT_NE(c.text.find(e.Item()), std::string::npos) << "Item() is the item as it stood";
      for (const std::string& fragment : c.fragments) EXPECT_NE(what.find(fragment), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
      EXPECT_LT(what.size(), 160u) << "an item of any length is quoted in a few words";
    }
  }
}

// Restores the global locales however the test ends.
class LocaleGuard {
 public:
  LocaleGuard() : _saved(std::locale()), _savedC(std::setlocale(LC_ALL, nullptr)) {}
  ~LocaleGuard() {
    std::locale::global(_saved);
    std::setlocale(LC_ALL, _savedC.c_str());
  }

 private:
  std::locale _saved;
  std::string _savedC;
};

TEST(PositionText, IgnoresACommaLocale) {
  LocaleGuard guard;
  bool installed = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"}) {
    try {
      std::locale::global(std::locale(name));  // also sets the C locale
      installed = true;
      break;
    } catch (const std::runtime_error&) {
    }
  }
  if (!installed) {
    // None installed: compile one from the system's locale sources into a scratch folder.
    test::TempDir dir;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' 2>/dev/null";
    if (std::system(command.c_str()) == 0) {
      setenv("LOCPATH", dir.path().c_str(), 1);
      try {
        std::locale::global(std::locale("de_DE.UTF-8"));
        installed = true;
      } catch (const std::runtime_error&) {
      }
      unsetenv("LOCPATH");
    }
  }
  if (!installed) GTEST_SKIP() << "no locale with a decimal comma is installed or can be made";
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');

  MetaballCellCluster cluster;
  cluster.AddCell({1.25f, -2.5f, 1000.125f}, 0.0f);
  EXPECT_EQ(cluster.GetPositionsString(), "(1.250, -2.500, 1000.125)");
  EXPECT_EQ(MetaballCellCluster::ParseVector3("(1.25, -2.5, 1000.125)"), Vector3(1.25f, -2.5f, 1000.125f));
  EXPECT_EQ(MetaballCellCluster::ParseVector3("(1,25)"), Vector3(1, 25, 0));  // a comma only separates
}

}  // namespace
}  // namespace sg
