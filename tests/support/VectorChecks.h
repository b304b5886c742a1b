#pragma once
// Vector and matrix comparisons within a tolerance, component by component, so that a failure
// names the component that is off.
#include "engine/math/Matrix.h"
#include "engine/math/Vector.h"

#include <gtest/gtest.h>

namespace sg::test {

inline void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

inline void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float eps = 1e-5f) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], eps) << "column " << c << " row " << r;
}

}  // namespace sg::test
