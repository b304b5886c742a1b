// Particles drawn headless, checked by the pixels they cover.
#include "engine/fx/ParticleSystem.h"
#include "engine/graphics/Camera.h"
#include "engine/render/GlRenderer.h"
#include "support/ResultChecks.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sg {
namespace {

// The camera stands at z = -5 facing the effect at the origin, so the particles cover the middle
// of a 64 x 64 image and leave its corners to the clear colour.
TEST(ParticleDraw, ParticlesAreSoftSpotsInTheirColourOverTheScene) {
  test::TestWorld t;
  SurfaceOptions o;
  o.width = o.height = 64;
  o.headless = true;
  auto& renderer = t.world.GetOrAddModule<GlRenderer>(o);
  ASSERT_TRUE(test::Succeeded(renderer.started()));
  SceneObject& cam = t.Create("Camera");
  cam.transform().position({0.0f, 0.0f, -5.0f});
  cam.AddComponent<Camera>().clearColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
  SceneObject& fx = t.Create("Effect");
  // The object stays inactive while its fields are set, so the system first runs with the burst
  // already configured.
  fx.SetActive(false);
  auto& ps = fx.AddComponent<ParticleSystem>();
  ps.startSpeed = 0.0f;
  ps.startSize = 2.0f;
  ps.startColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
  // With no continuous rate, the burst alone accounts for the count of exactly 3 below.
  ps.rateOverTime = 0.0f;
  ps.burstCount = 3;
  ps.fadeOut = false;
  fx.SetActive(true);
  t.Step();
  EXPECT_EQ(renderer.lastFrame().particles, 3);
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  renderer.ReadPixels(rgba, w, h);
  // Flips y, so that y counts against the buffer's row order: (2, 2) reads row 61 of 64, four
  // bytes to a pixel. The captures are by reference, so the same lambda reads the second frame
  // too.
  auto at = [&](int x, int y) { return &rgba[(static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4u]; };
  EXPECT_GT(at(32, 32)[0], 200) << "the middle of the spot is red";
  EXPECT_LT(at(32, 32)[1], 20);
  EXPECT_EQ(at(2, 2)[0], 0) << "outside it the clear colour shows";
  // Beyond the fog's end the spot takes the fog's colour.
  Camera& camera = *cam.GetComponent<Camera>();
  camera.fogColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
  camera.fogStart = 1.0f;
  camera.fogEnd = 2.0f;
  t.Step();
  renderer.ReadPixels(rgba, w, h);
  EXPECT_LT(at(32, 32)[0], 20);
  EXPECT_GT(at(32, 32)[2], 200);
  ps.Clear();
  ps.Stop();
  // The count belongs to the last frame drawn, so a further frame must run before it can show the
  // cleared system.
  t.Step();
  EXPECT_EQ(renderer.lastFrame().particles, 0);
}

}  // namespace
}  // namespace sg
