#pragma once
// Readable names for parameterised tests whose parameter is a case struct with a `name`: the
// test's own name (CaseName, for INSTANTIATE_TEST_SUITE_P) and what a listing or a failure
// prints for the parameter (PrintTo, in place of the struct's raw bytes). A test file brings
// PrintTo into its own namespace with `using test::PrintTo;` so that GoogleTest finds it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace sg::test {

template <class Case>
concept NamedCase = requires(const Case& c) { std::string_view(c.name); };

/// Prints a case as its name.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << std::string_view(c.name);
}

/// Names each instantiated test after its case.
struct CaseName {
  template <NamedCase Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace sg::test
