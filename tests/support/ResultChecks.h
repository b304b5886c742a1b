#pragma once
// Checks on results that print the error of a failed one:
//   ASSERT_TRUE(test::Succeeded(SceneFile::Load(...)));
#include "engine/core/Result.h"

#include <gtest/gtest.h>

namespace sg::test {

template <class T>
::testing::AssertionResult Succeeded(const Result<T>& result) {
  if (result.IsValid()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "failed: " << result.GetError();
}

}  // namespace sg::test
