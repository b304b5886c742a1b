#pragma once
// Vector comparisons within a tolerance, component by component, so that a failure names the
// component that is off.
#include "engine/math/Vector.h"

#include <gtest/gtest.h>

namespace sg::test {

inline void ExpectNear(const Vector3& a, const Vector3& b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace sg::test
