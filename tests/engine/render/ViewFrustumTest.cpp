// Which world boxes a camera's frustum keeps.
#include "engine/render/ViewFrustum.h"

#include "engine/graphics/Camera.h"
#include "engine/math/Mathf.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sg {
namespace {

TEST(ViewFrustum, KeepsBoxesThatReachIntoTheViewOnly) {
  test::TestWorld t;
  Camera& camera = t.Create("Camera").AddComponent<Camera>();  // at the origin, looking along +z
  camera.fieldOfView = 60.0f;
  camera.nearClipPlane = 0.3f;
  camera.farClipPlane = 100.0f;
  // Projection times view takes world points to clip space, which lets the frustum be tested
  // against world boxes directly.
  const ViewFrustum frustum(camera.projectionMatrix() * camera.worldToCameraMatrix());
  // Half the view's height at depth 10 is tan(30°) * 10, about 5.77; the aspect turns it into half
  // the width.
  const float rightEdgeAt10 = std::tan(30.0f * Mathf::Deg2Rad) * 10.0f * camera.aspect();
  // The border cases have their centres outside and only a part inside: 0.3 past the right edge,
  // or 0.4 past the far plane. The box round the eye is centred before the near plane but reaches
  // beyond it, and the floor has no height at all.
  const struct {
    const char* what;
    Bounds box;
    bool kept;
  } cases[] = {
      {"ahead", Bounds({0.0f, 0.0f, 10.0f}, Vector3(1.0f)), true},
      {"behind", Bounds({0.0f, 0.0f, -10.0f}, Vector3(1.0f)), false},
      {"far to the right", Bounds({30.0f, 0.0f, 10.0f}, Vector3(1.0f)), false},
      {"far above", Bounds({0.0f, 30.0f, 10.0f}, Vector3(1.0f)), false},
      {"past the far plane", Bounds({0.0f, 0.0f, 120.0f}, Vector3(1.0f)), false},
      {"over the far plane", Bounds({0.0f, 0.0f, 100.4f}, Vector3(1.0f)), true},
      {"over the right edge", Bounds({rightEdgeAt10 + 0.3f, 0.0f, 10.0f}, Vector3(1.0f)), true},
      {"round the eye", Bounds({0.0f, 0.0f, 0.0f}, Vector3(2.0f)), true},
      {"a flat floor below", Bounds({0.0f, -2.0f, 50.0f}, Vector3(20.0f, 0.0f, 100.0f)), true},
  };
  for (const auto& c : cases) EXPECT_EQ(frustum.Overlaps(c.box), c.kept) << c.what;
}

}  // namespace
}  // namespace sg
