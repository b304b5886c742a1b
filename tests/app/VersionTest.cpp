// Both programs report the project's version, and only that, with success.
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace sg {
namespace {

TEST(Version, BothProgramsPrintTheProjectVersion) {
  for (const char* program : {"slimegate", "metaball"}) {
    const auto r = test::RunProgram(program, "--version");
    EXPECT_EQ(r.exitCode, 0) << program;
    EXPECT_EQ(r.output, std::string(program) + " " SLIMEGATE_VERSION "\n") << program;
  }
}

}  // namespace
}  // namespace sg
