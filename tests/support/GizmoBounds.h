#pragma once
// The box around every gizmo line drawn into a list, checking each line's colour on the way.
#include "engine/graphics/Gizmos.h"

#include <gtest/gtest.h>

namespace sg::test {

struct LineBox {
  Vector3 lo{1e9f};
  Vector3 hi{-1e9f};
};

inline LineBox GizmoLineBounds(const GizmoList& list, const Color& expectedColor) {
  LineBox box;
  for (const auto& l : list.lines) {
    EXPECT_EQ(l.color, expectedColor);
    for (const Vector3& p : {l.from, l.to}) {
      box.lo = glm::min(box.lo, p);
      box.hi = glm::max(box.hi, p);
    }
  }
  return box;
}

}  // namespace sg::test
