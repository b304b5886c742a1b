// Field sampling and mesh assembly of the metaball builder.
#include "ReferenceMetaballMesh.h"
#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "support/MeshHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace sg {
namespace {

using MB = MetaballBuilder;
using Point = MB::MetaballPointInfo;

struct BuildArgs {
  Vector3 center{0.0f};
  Vector3 extent{1.0f};
  float cellSize = 0.1f;
  float threshold = 0.25f;
  bool bReverse = false;
  Vector3 uDir{1, 0, 0};
  Vector3 vDir{0, 1, 0};
  Vector3 uvOffset{0.0f};
  bool withSkin = false;
  bool withColor = true;
};

Point MakePoint(Vector3 c, float r, float density = 1.0f, Vector3 color = Vector3(1.0f)) {
  Point p;
  p.center = c;
  p.radius = r;
  p.density = density;
  p.baseColor = color;
  return p;
}

class MetaballMeshTest : public ::testing::Test {
 protected:
  void BuildInto(Mesh& mesh, const std::vector<Point>& points, const BuildArgs& a) {
    builder.BuildMetaballMesh(mesh, a.center, a.extent, a.cellSize, points, a.threshold, a.bReverse, a.uDir, a.vDir,
                              a.uvOffset, a.withSkin, a.withColor);
  }
  Mesh Build(const std::vector<Point>& points, const BuildArgs& a) {
    Mesh mesh;
    BuildInto(mesh, points, a);
    return mesh;
  }
  static Mesh Reference(const std::vector<Point>& points, const BuildArgs& a) {
    Mesh mesh;
    testing::ReferenceMetaballMesh(mesh, a.center, a.extent, a.cellSize, points, a.threshold, a.bReverse, a.uDir,
                                   a.vDir, a.uvOffset, a.withSkin, a.withColor);
    return mesh;
  }

  MetaballBuilder builder;  // one builder per test, so that scratch is reused between builds
};

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void ExpectSameBuffers(const Mesh& a, const Mesh& b) {
  EXPECT_EQ(a.vertexCount(), b.vertexCount());
  EXPECT_TRUE(SameBytes(a.vertices(), b.vertices()));
  EXPECT_TRUE(SameBytes(a.normals(), b.normals()));
  EXPECT_TRUE(SameBytes(a.uv(), b.uv()));
  EXPECT_TRUE(SameBytes(a.colors(), b.colors()));
  EXPECT_TRUE(SameBytes(a.boneWeights(), b.boneWeights()));
  EXPECT_EQ(a.triangles().size(), b.triangles().size());
  EXPECT_TRUE(SameBytes(a.triangles(), b.triangles()));
}

// Every directed edge used once and its reverse once: a closed, consistently oriented surface.
void ExpectClosed(const Mesh& mesh) {
  const auto& t = mesh.triangles();
  ASSERT_EQ(t.size() % 3, 0u);
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (size_t i = 0; i < t.size(); i += 3)
    for (int k = 0; k < 3; ++k) ++directed[{t[i + static_cast<size_t>(k)], t[i + static_cast<size_t>((k + 1) % 3)]}];
  int open = 0;
  for (const auto& [e, n] : directed) {
    const auto back = directed.find({e.second, e.first});
    if (n != 1 || back == directed.end() || back->second != 1) ++open;
  }
  EXPECT_EQ(open, 0);
}

void ExpectIndicesValid(const Mesh& mesh) {
  for (uint32_t i : mesh.triangles()) ASSERT_LT(i, static_cast<uint32_t>(mesh.vertexCount()));
}

TEST(MetaballCalcPower, Values) {
  struct Case {
    Vector3 rel;
    float radius, density, expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, 2, 1, 1.0f},        {{1, 0, 0}, 2, 1, 0.25f}, {{0, 2, 0}, 2, 1, 0.0f},    {{0, 0, 3}, 2, 1, 0.0f},
      {{0, 1, 0}, 2, -0.5f, -0.125f}, {{0, 0, 0}, 0, 1, 0.0f},  {{0.5f, 0, 0}, 0, 1, 0.0f}, {{0, 0, 0.5f}, 1, 3, 0.75f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MB::CalcPower(c.rel, c.radius, c.density), c.expected)
        << c.rel.x << "," << c.rel.y << "," << c.rel.z << " r " << c.radius;
  }
}

TEST(MetaballSampleGrid, CountsAndCoordinates) {
  struct Case {
    float cellSize;
    int h, n;
    float first, last;
  };
  const Vector3 center(2.0f, -1.0f, 0.5f);
  const Case cases[] = {{0.5f, 2, 6, -1.5f, 1.0f}, {0.3f, 4, 10, -1.5f, 1.2f}};
  for (const Case& c : cases) {
    const MetaballSampleGrid g = MetaballSampleGrid::Layout(center, Vector3(1.0f), c.cellSize);
    EXPECT_EQ(g.SampleCount(), static_cast<std::int64_t>(c.n) * c.n * c.n);
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(g.h[a], c.h);
      EXPECT_EQ(g.n[a], c.n);
      EXPECT_NEAR(g.Coordinate(a, 0), center[a] + c.first, 1e-6f);
      EXPECT_NEAR(g.Coordinate(a, c.n - 1), center[a] + c.last, 1e-6f);
      EXPECT_EQ(g.Coordinate(a, c.h + 1), center[a]);
    }
  }
  EXPECT_EQ(MetaballSampleGrid::Layout(center, Vector3(1.0f), 0.5f).SampleCount(), 216);
}

TEST_F(MetaballMeshTest, LonePointGivesClosedSphereOfHalfRadius) {
  BuildArgs a;
  const Vector3 c(0.13f, -0.07f, 0.02f);
  const Mesh m = Build({MakePoint(c, 1.0f)}, a);
  ASSERT_GT(m.vertexCount(), 100);
  ExpectClosed(m);
  ASSERT_EQ(m.normals().size(), m.vertices().size());
  for (int i = 0; i < m.vertexCount(); ++i) {
    const Vector3 d = m.vertices()[static_cast<size_t>(i)] - c;
    EXPECT_NEAR(glm::length(d), 0.5f, 0.02f);
    const Vector3 n = m.normals()[static_cast<size_t>(i)];
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    EXPECT_GT(glm::dot(n, glm::normalize(d)), 0.95f);  // outwards
  }
  // Triangles face outwards too: (b - a) x (c - a) points away from the centre.
  const auto& t = m.triangles();
  for (size_t i = 0; i < t.size(); i += 3) {
    const Vector3 p0 = m.vertices()[t[i]], p1 = m.vertices()[t[i + 1]], p2 = m.vertices()[t[i + 2]];
    EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), (p0 + p1 + p2) / 3.0f - c), 0.0f);
  }
}

// A sample alone above the threshold: its six edges carry the vertices and its eight cubes one
// triangle each. At the threshold itself the sample is raised by 0.001 first; without that it
// would give no vertex at all.
TEST_F(MetaballMeshTest, ThresholdNudge) {
  struct Case {
    float density;  // power of the lone sample
    float raised;   // its power once nudged
  };
  const float t0 = 0.25f;
  const Case cases[] = {{t0, t0 + 0.001f}, {t0 + 0.0005f, t0 + 0.001f}, {t0 + 0.002f, t0 + 0.002f}};
  BuildArgs a;
  a.cellSize = 0.5f;
  a.threshold = t0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.density);
    const Mesh m = Build({MakePoint(Vector3(0.0f), 0.25f, c.density)}, a);
    ASSERT_EQ(m.vertexCount(), 6);
    EXPECT_EQ(m.triangles().size(), 24u);
    ExpectClosed(m);
    const float f = (t0 - c.raised) / (0.0f - c.raised);
    for (const Vector3& v : m.vertices()) EXPECT_NEAR(glm::length(v), f * a.cellSize, 1e-7f);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(glm::dot(m.normals()[i], glm::normalize(m.vertices()[i])), 1.0f, 1e-6f);
  }
}

TEST_F(MetaballMeshTest, NothingReachesTheThreshold) {
  BuildArgs a;
  for (const std::vector<Point>& points :
       {std::vector<Point>{}, std::vector<Point>{MakePoint(Vector3(0.0f), 1.0f, 0.2f)},
        std::vector<Point>{MakePoint(Vector3(30.0f), 1.0f)}}) {
    const Mesh m = Build(points, a);
    EXPECT_EQ(m.vertexCount(), 0);
    EXPECT_TRUE(m.uv().empty());
    EXPECT_TRUE(m.normals().empty());
    EXPECT_TRUE(m.colors().empty());
    EXPECT_TRUE(m.triangles().empty());
  }
}

// A lone inside sample at the grid's corner has three edges: three vertices, no triangles.
TEST_F(MetaballMeshTest, FewerThanFourVerticesGiveNoTriangles) {
  BuildArgs a;
  a.cellSize = 0.5f;
  const Mesh m = Build({MakePoint(Vector3(-1.5f), 0.25f)}, a);
  EXPECT_EQ(m.vertexCount(), 3);
  EXPECT_EQ(m.uv().size(), 3u);
  EXPECT_EQ(m.normals().size(), 3u);
  EXPECT_EQ(m.colors().size(), 3u);
  EXPECT_TRUE(m.triangles().empty());
}

TEST_F(MetaballMeshTest, ColoursArePowerWeightedMeans) {
  BuildArgs a;
  const Mesh red = Build({MakePoint(Vector3(0.0f), 1.0f, 1.0f, Vector3(1, 0, 0))}, a);
  ASSERT_GT(red.vertexCount(), 0);
  for (const Color& c : red.colors()) EXPECT_EQ(c, Color(1, 0, 0, 1));

  const Mesh mixed = Build({MakePoint(Vector3(-0.3f, 0, 0), 0.8f, 1.0f, Vector3(1, 0, 0)),
                            MakePoint(Vector3(0.3f, 0, 0), 0.8f, 1.0f, Vector3(0, 0, 1))},
                           a);
  ASSERT_GT(mixed.vertexCount(), 0);
  bool sawBoth = false;
  for (size_t i = 0; i < mixed.colors().size(); ++i) {
    const Color& c = mixed.colors()[i];
    EXPECT_NEAR(c.r + c.b, 1.0f, 1e-5f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.a, 1.0f);
    // The nearer point dominates.
    EXPECT_EQ(c.r > c.b, mixed.vertices()[i].x < 0.0f) << i;
    sawBoth = sawBoth || (c.r > 0.2f && c.b > 0.2f);
  }
  EXPECT_TRUE(sawBoth);
}

// A carving point lowers the power but adds no colour and no bone weight.
TEST_F(MetaballMeshTest, CarvingAddsNoColourOrWeight) {
  BuildArgs a;
  a.withSkin = true;
  const std::vector<Point> points = {MakePoint(Vector3(0.3f, 0, 0), 0.6f, -1.0f, Vector3(0, 1, 0)),
                                     MakePoint(Vector3(0.0f), 1.0f, 1.0f, Vector3(1, 0, 0))};
  const Mesh carved = Build(points, a);
  const Mesh whole = Build({points[1]}, a);
  ASSERT_GT(carved.vertexCount(), 0);
  EXPECT_NE(carved.vertexCount(), whole.vertexCount());
  for (const Color& c : carved.colors()) EXPECT_EQ(c, Color(1, 0, 0, 1));
  for (const BoneWeight& w : carved.boneWeights()) {
    EXPECT_EQ(w.weight0, 1.0f);
    EXPECT_EQ(w.boneIndex0, 1);
    EXPECT_EQ(w.weight1, 0.0f);
    EXPECT_EQ(w.boneIndex1, 0);
  }
}

// Below a negative threshold only carving shapes the surface: no sample there got positive
// power, so the vertices are white and their bone weights invalid.
TEST_F(MetaballMeshTest, NoPositivePowerGivesWhiteAndInvalidWeights) {
  BuildArgs a;
  a.cellSize = 0.25f;
  a.threshold = -0.1f;
  a.withSkin = true;
  LogCapture log;
  Debug::SetEcho(false);
  const Mesh m = Build({MakePoint(Vector3(0.0f), 1.0f, -1.0f, Vector3(1, 0, 0))}, a);
  Debug::SetEcho(true);
  ASSERT_GT(m.vertexCount(), 0);
  ExpectClosed(m);
  for (const Color& c : m.colors()) EXPECT_EQ(c, Color::white());
  for (const BoneWeight& w : m.boneWeights()) EXPECT_EQ(w, BoneWeight());
  EXPECT_EQ(log.Count(LogLevel::Error, "invalid boneweight"), m.vertexCount());
  EXPECT_EQ(static_cast<int>(log.lines().size()), m.vertexCount());
}

TEST_F(MetaballMeshTest, BoneWeights) {
  BuildArgs a;
  a.withSkin = true;
  // Points 0 and 1 lie outside the box; every vertex belongs to point 2 alone.
  const Mesh single =
      Build({MakePoint(Vector3(9.0f), 1.0f), MakePoint(Vector3(-9.0f), 1.0f), MakePoint(Vector3(0.0f), 1.0f)}, a);
  ASSERT_GT(single.vertexCount(), 0);
  ASSERT_EQ(single.boneWeights().size(), single.vertices().size());
  for (const BoneWeight& w : single.boneWeights()) {
    EXPECT_EQ(w.weight0, 1.0f);
    EXPECT_EQ(w.boneIndex0, 2);
    EXPECT_EQ(w.weight1, 0.0f);
    EXPECT_EQ(w.boneIndex1, 0);
  }
  // Three points: each vertex keeps the two strongest, heavier first, summing to 1.
  const Mesh three = Build({MakePoint(Vector3(-0.4f, 0, 0), 0.7f), MakePoint(Vector3(0.4f, 0, 0), 0.7f),
                            MakePoint(Vector3(0, 0.4f, 0), 0.7f)},
                           a);
  ASSERT_GT(three.vertexCount(), 0);
  int twoBones = 0;
  for (const BoneWeight& w : three.boneWeights()) {
    EXPECT_NEAR(w.weight0 + w.weight1, 1.0f, 1e-6f);
    EXPECT_GE(w.weight0, w.weight1);
    EXPECT_EQ(w.weight2, 0.0f);
    EXPECT_EQ(w.weight3, 0.0f);
    if (w.weight1 > 0.0f) {
      ++twoBones;
      EXPECT_NE(w.boneIndex0, w.boneIndex1);
    }
  }
  EXPECT_GT(twoBones, 0);
}

TEST_F(MetaballMeshTest, ReverseTurnsTrianglesAndNormals) {
  BuildArgs a;
  a.withSkin = true;
  const std::vector<Point> points = {MakePoint(Vector3(0.1f, 0, 0), 0.9f, 1.0f, Vector3(1, 0.5f, 0)),
                                     MakePoint(Vector3(-0.3f, 0.2f, 0), 0.7f, 1.0f, Vector3(0, 0.5f, 1))};
  const Mesh out = Build(points, a);
  a.bReverse = true;
  const Mesh in = Build(points, a);
  ASSERT_GT(out.vertexCount(), 0);
  EXPECT_TRUE(SameBytes(out.vertices(), in.vertices()));
  EXPECT_TRUE(SameBytes(out.uv(), in.uv()));
  EXPECT_TRUE(SameBytes(out.colors(), in.colors()));
  EXPECT_TRUE(SameBytes(out.boneWeights(), in.boneWeights()));
  std::vector<uint32_t> reversed(out.triangles().rbegin(), out.triangles().rend());
  EXPECT_EQ(in.triangles(), reversed);
  ASSERT_EQ(in.normals().size(), out.normals().size());
  for (size_t i = 0; i < in.normals().size(); ++i) EXPECT_EQ(in.normals()[i], -out.normals()[i]);
}

TEST_F(MetaballMeshTest, TextureCoordinatesProjectTheOffsetPosition) {
  BuildArgs a;
  a.uDir = Vector3(0.5f, 0, 0.5f);
  a.vDir = Vector3(0, 2, 0);
  a.uvOffset = Vector3(1, 2, 3);
  const Mesh m = Build({MakePoint(Vector3(0.0f), 1.0f)}, a);
  ASSERT_GT(m.vertexCount(), 0);
  for (size_t i = 0; i < m.uv().size(); ++i) {
    const Vector3 q = m.vertices()[i] + a.uvOffset;
    EXPECT_NEAR(m.uv()[i].x, glm::dot(q, a.uDir), 1e-6f);
    EXPECT_NEAR(m.uv()[i].y, glm::dot(q, a.vDir), 1e-6f);
  }
}

// Random fields: the builder's buffers equal those of the plain whole-grid build byte for
// byte (one builder for all, so that scratch left by a larger build cannot leak into the next).
TEST_F(MetaballMeshTest, SameBuffersAsThePlainBuild) {
  std::mt19937 rng(12345);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  int withSurface = 0;
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE(run);
    BuildArgs a;
    a.center = Vector3(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2));
    // Rows of one to four 64-sample words.
    a.extent = Vector3(uniform(0.3f, run % 3 == 0 ? 5.0f : 1.5f), uniform(0.3f, 1.5f), uniform(0.3f, 1.5f));
    a.cellSize = uniform(0.04f, 0.2f);
    a.threshold = run % 7 == 0 ? uniform(-0.2f, 0.0f) : uniform(0.05f, 0.5f);
    a.bReverse = run % 3 == 1;
    a.withSkin = run % 2 == 0;
    a.withColor = run % 5 != 4;
    a.uDir = Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
    a.vDir = Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
    a.uvOffset = Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
    std::vector<Point> points;
    // Every tenth field overlaps its points far more than the builder keeps field values for.
    const int count = run % 10 == 9 ? 40 : 1 + run % 12;
    for (int i = 0; i < count; ++i) {
      const float kind = uniform(0, 1);
      // Mostly adding points, some carving ones, some tiny, zero or negative radii.
      const float radius = kind < 0.05f  ? 0.0f
                           : kind < 0.1f ? -uniform(0.0f, 0.05f)
                           : kind < 0.2f ? uniform(0.0f, 0.1f)
                                         : uniform(0.2f, 1.2f);
      const float density = kind > 0.85f ? -uniform(0.1f, 1.0f) : uniform(0.2f, 1.5f);
      points.push_back(MakePoint(a.center + Vector3(uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f)),
                                 radius, density, Vector3(uniform(0, 1), uniform(0, 1), uniform(0, 1))));
    }
    // A point exactly on a sample whose power equals the threshold.
    if (run % 4 == 3) points.push_back(MakePoint(a.center, 0.5f * a.cellSize, a.threshold));
    LogCapture log;
    Debug::SetEcho(false);
    const Mesh fast = Build(points, a);
    const int fastErrors = log.Count(LogLevel::Error, "invalid boneweight");
    log.Clear();
    const Mesh plain = Reference(points, a);
    const int plainErrors = log.Count(LogLevel::Error, "invalid boneweight");
    Debug::SetEcho(true);
    ExpectSameBuffers(fast, plain);
    EXPECT_EQ(fastErrors, plainErrors);
    ExpectIndicesValid(fast);
    if (fast.triangles().size() > 0) ++withSurface;
  }
  EXPECT_GT(withSurface, 20);
}

// Grids and thresholds at the edges of the arithmetic, still equal to the plain build: a box of
// no extent (two samples per axis), a flat box, and a threshold so large that adding 0.001 to
// it changes nothing, so that edges whose ends differ get no vertex.
TEST_F(MetaballMeshTest, EdgeGridsSameAsThePlainBuild) {
  struct Case {
    Vector3 extent;
    float cellSize, threshold, density;
  };
  const Case cases[] = {{Vector3(0.0f), 0.1f, 0.25f, 1.0f},
                        {Vector3(1.0f, 0.0f, 1.0f), 0.1f, 0.25f, 1.0f},
                        {Vector3(1.0f), 0.1f, 1.0e6f, 2.0e6f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    BuildArgs a;
    a.extent = c.extent;
    a.cellSize = c.cellSize;
    a.threshold = c.threshold;
    a.withSkin = true;
    // Two points that keep away from the box centre and its neighbours.
    std::vector<Point> points = {MakePoint(Vector3(0.6f, 0.02f, 0.0f), 0.35f, c.density),
                                 MakePoint(Vector3(0.6f, 0.3f, 0.2f), 0.3f, c.density)};
    // A sample (the box centre) whose power is the threshold itself: raised by 0.001, which
    // a threshold of a million does not notice.
    points.push_back(MakePoint(Vector3(0.0f), 0.05f, c.threshold));
    const Mesh fast = Build(points, a);
    ExpectSameBuffers(fast, Reference(points, a));
    ExpectIndicesValid(fast);
    if (c.threshold > 1.0f) {
      EXPECT_GT(fast.vertexCount(), 0);
      // The lone sample's six edges got no vertex: all vertices lie away from the centre.
      for (const Vector3& v : fast.vertices()) EXPECT_GT(glm::length(v), 0.1f);
    }
  }
}

// Points with NaN or infinite fields build without a fault and name only existing vertices.
TEST_F(MetaballMeshTest, NonFinitePointsAreHarmless) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  BuildArgs a;
  a.withSkin = true;
  LogCapture log;
  Debug::SetEcho(false);
  for (const Point& odd : {MakePoint(Vector3(nan, 0, 0), 0.5f), MakePoint(Vector3(0.0f), nan),
                           MakePoint(Vector3(0.0f), inf), MakePoint(Vector3(0.0f), 0.5f, inf),
                           MakePoint(Vector3(inf, 0, 0), 0.5f)}) {
    const Mesh m = Build({MakePoint(Vector3(0.2f), 0.7f), odd}, a);
    ExpectIndicesValid(m);
    EXPECT_EQ(m.normals().size(), m.vertices().size());
  }
  Debug::SetEcho(true);
}

// Every sample's neighbours lie on the other side of the threshold: about three vertices per
// sample, beyond the budget. The mesh stops at 299,999 vertices and keeps only triangles
// whose three vertices exist.
TEST_F(MetaballMeshTest, VertexBudget) {
  BuildArgs a;
  a.cellSize = 0.1f;
  a.extent = Vector3(2.4f);  // 50 samples per axis
  a.threshold = 0.5f;
  a.withColor = false;
  const MetaballSampleGrid grid = MetaballSampleGrid::Layout(a.center, a.extent, a.cellSize);
  std::vector<Point> points;
  for (int z = 0; z < grid.n[2]; ++z)
    for (int y = 0; y < grid.n[1]; ++y)
      for (int x = 0; x < grid.n[0]; ++x)
        if ((x + y + z) % 2 == 0)
          points.push_back(MakePoint(Vector3(grid.Coordinate(0, x), grid.Coordinate(1, y), grid.Coordinate(2, z)),
                                     0.4f * a.cellSize));
  const Mesh m = Build(points, a);
  EXPECT_EQ(m.vertexCount(), 299999);
  EXPECT_GT(m.triangles().size(), 0u);
  ExpectIndicesValid(m);
  ExpectSameBuffers(m, Reference(points, a));
}

// Random inside/outside grids (one tiny point per inside sample) and random blobs, all inside
// the box: every mesh is closed and consistently oriented.
TEST_F(MetaballMeshTest, RandomFieldsGiveClosedMeshes) {
  std::mt19937 rng(777);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  BuildArgs a;
  a.cellSize = 0.25f;
  a.extent = Vector3(1.0f);
  a.withColor = false;
  const MetaballSampleGrid grid = MetaballSampleGrid::Layout(a.center, a.extent, a.cellSize);
  for (int run = 0; run < 100; ++run) {
    SCOPED_TRACE(run);
    std::vector<Point> points;
    for (int z = 1; z + 1 < grid.n[2]; ++z)
      for (int y = 1; y + 1 < grid.n[1]; ++y)
        for (int x = 1; x + 1 < grid.n[0]; ++x)
          if (uniform(0, 1) < 0.5f)
            points.push_back(
                MakePoint(Vector3(grid.Coordinate(0, x), grid.Coordinate(1, y), grid.Coordinate(2, z)), 0.1f));
    ExpectClosed(Build(points, a));
  }
  BuildArgs blob;
  blob.cellSize = 0.09f;
  blob.extent = Vector3(1.5f);
  for (int run = 0; run < 100; ++run) {
    SCOPED_TRACE(run);
    std::vector<Point> points;
    for (int i = 0; i < 8; ++i)
      points.push_back(MakePoint(Vector3(uniform(-0.7f, 0.7f), uniform(-0.7f, 0.7f), uniform(-0.7f, 0.7f)),
                                 uniform(0.2f, 0.7f), uniform(0.5f, 1.0f)));
    ExpectClosed(Build(points, blob));
  }
}

// Builds split over cores give the serial build's bytes, whatever the thread count; the grids
// are large enough to be split (and in slabs of uneven thickness at three threads).
TEST_F(MetaballMeshTest, ThreadCountsGiveTheSerialBuffers) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> uniform(-0.8f, 0.8f);
  std::vector<Point> blobPoints;
  for (int i = 0; i < 12; ++i)
    blobPoints.push_back(MakePoint(Vector3(uniform(rng), uniform(rng), uniform(rng)), 0.5f + 0.3f * std::fabs(uniform(rng)),
                                   i % 5 == 4 ? -0.7f : 1.0f, Vector3(0.5f + uniform(rng) / 2, 0.3f, 0.9f)));
  // A point of NaN density leaves a hole whose rim edges get no vertex, in most slices: slabs
  // that only numbered such a slice must leave the numbering to the serial sweep.
  std::vector<Point> holed = blobPoints;
  holed.push_back(MakePoint(Vector3(0.2f, 0.0f, 0.0f), 0.7f, std::numeric_limits<float>::quiet_NaN()));
  struct Case {
    const char* name;
    BuildArgs args;
    const std::vector<Point>* points;
  };
  Case cases[4] = {{"blob", {}, &blobPoints},
                   {"skinned inside out", {}, &blobPoints},
                   {"off-centre box, no colour", {}, &blobPoints},
                   {"NaN hole", {}, &holed}};
  cases[0].args.cellSize = 0.03f;
  cases[0].args.extent = Vector3(1.2f);
  cases[0].args.uvOffset = Vector3(0.5f);
  cases[1].args = cases[0].args;
  cases[1].args.withSkin = true;
  cases[1].args.bReverse = true;
  cases[2].args.center = Vector3(0.4f, -0.3f, 0.2f);
  cases[2].args.extent = Vector3(1.4f, 1.0f, 1.9f);
  cases[2].args.cellSize = 0.025f;
  cases[2].args.withColor = false;
  cases[3].args = cases[0].args;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    builder.threadCount(1);
    const Mesh serial = Build(*c.points, c.args);
    ASSERT_GT(serial.vertexCount(), 1000);
    std::vector<Point> grown = *c.points;
    for (Point& p : grown) p.radius *= 1.2f;
    // At 64 threads there are more slabs than most machines have cores: some start only once
    // others are done.
    for (int threads : {2, 3, 0, 64}) {
      SCOPED_TRACE(threads);
      builder.threadCount(threads);
      // Twice into a new mesh: the second build lays its slabs by the first one's vertices.
      ExpectSameBuffers(Build(*c.points, c.args), serial);
      ExpectSameBuffers(Build(*c.points, c.args), serial);
      // Into a kept mesh of a larger blob, whose lists the slabs then fill side by side.
      Mesh kept = Build(grown, c.args);
      ASSERT_GT(kept.vertexCount(), serial.vertexCount());
      BuildInto(kept, *c.points, c.args);
      ExpectSameBuffers(kept, serial);
    }
  }
}

// A mesh rebuilt every step keeps its arrays: once warm, a build of no more vertices writes into
// the same memory, and the mesh is the one a new mesh gets, bit for bit.
TEST_F(MetaballMeshTest, KeptMeshIsRefilledInPlace) {
  std::vector<Point> blob = {MakePoint(Vector3(-0.3f, 0, 0), 0.7f), MakePoint(Vector3(0.35f, 0.1f, 0), 0.6f),
                             MakePoint(Vector3(0, -0.2f, 0.3f), 0.5f)};
  BuildArgs a;
  a.cellSize = 0.03f;
  a.extent = Vector3(1.2f);
  a.withSkin = true;
  for (int threads : {1, 0}) {
    SCOPED_TRACE(threads);
    builder.threadCount(threads);
    Mesh kept;
    for (int warm = 0; warm < 2; ++warm)
      builder.BuildMetaballMesh(kept, a.center, a.extent, a.cellSize, blob, a.threshold, a.bReverse, a.uDir, a.vDir,
                                a.uvOffset, a.withSkin, a.withColor);
    const void* arrays[6] = {kept.vertices().data(), kept.normals().data(),     kept.uv().data(),
                             kept.colors().data(),   kept.boneWeights().data(), kept.triangles().data()};
    // Smaller next: the tail of the previous build must not show.
    std::vector<Point> smaller = blob;
    smaller[0].radius = 0.6f;
    const std::uint64_t version = kept.version();
    builder.BuildMetaballMesh(kept, a.center, a.extent, a.cellSize, smaller, a.threshold, a.bReverse, a.uDir, a.vDir,
                              a.uvOffset, a.withSkin, a.withColor);
    EXPECT_GT(kept.version(), version);
    const void* after[6] = {kept.vertices().data(), kept.normals().data(),     kept.uv().data(),
                            kept.colors().data(),   kept.boneWeights().data(), kept.triangles().data()};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(after[k], arrays[k]) << "array " << k;
    ExpectSameBuffers(kept, Build(smaller, a));
  }
}

// Fixed builds hash to fixed buffers at every thread count: any change of the output, on any
// machine, shows here.
TEST_F(MetaballMeshTest, DeterminismHash) {
  BuildArgs blob;
  blob.cellSize = 0.05f;
  blob.uDir = Vector3(0.3f, 0.1f, 0.0f);
  blob.vDir = Vector3(0.0f, 0.2f, 0.7f);
  blob.uvOffset = Vector3(0.5f, 0.5f, 0.5f);
  const std::vector<Point> blobPoints = {MakePoint(Vector3(0.1f, 0.2f, 0.0f), 0.8f, 1.0f, Vector3(1, 0.2f, 0.1f)),
                                         MakePoint(Vector3(-0.4f, -0.1f, 0.3f), 0.6f, 0.9f, Vector3(0.1f, 0.8f, 0.3f)),
                                         MakePoint(Vector3(0.3f, -0.4f, -0.2f), 0.5f, 1.2f, Vector3(0.2f, 0.3f, 1)),
                                         MakePoint(Vector3(0.0f, 0.0f, 0.4f), 0.3f, -0.8f, Vector3(1, 1, 1))};
  BuildArgs skinned = blob;
  skinned.withSkin = true;
  skinned.bReverse = true;
  skinned.threshold = 0.15f;
  BuildArgs coarse;
  coarse.center = Vector3(10.0f, -3.0f, 2.0f);
  coarse.extent = Vector3(3.0f, 1.5f, 2.0f);
  coarse.cellSize = 0.17f;
  std::vector<Point> chain;
  for (int i = 0; i < 6; ++i)
    chain.push_back(MakePoint(
        coarse.center + Vector3(-2.0f + 0.8f * static_cast<float>(i), 0.3f * std::sin(static_cast<float>(i)), 0.0f),
        1.0f, 1.0f, Vector3(0.1f * static_cast<float>(i), 0.5f, 1.0f)));
  // The same blob on grids fine enough to be split over threads.
  BuildArgs split = blob;
  split.cellSize = 0.04f;
  split.extent = Vector3(1.6f);  // 80 samples a side
  BuildArgs splitSkinned = split;
  splitSkinned.withSkin = true;
  struct Case {
    const char* name;
    const std::vector<Point>& points;
    BuildArgs args;
    std::uint64_t hash;
  } cases[] = {
      {"blob", blobPoints, blob, 17773914405414878150ull},
      {"skinned blob", blobPoints, skinned, 6932129898618893842ull},
      {"coarse chain", chain, coarse, 5979436769650884109ull},
      {"split blob", blobPoints, split, 6335946463783728255ull},
      {"split skinned blob", blobPoints, splitSkinned, 17893865110469069411ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int threads : {1, 2, 3, 0}) {
      SCOPED_TRACE(::testing::Message() << "threads " << threads);
      builder.threadCount(threads);
      const Mesh mesh = Build(c.points, c.args);
      ASSERT_GT(mesh.vertexCount(), 100);
      EXPECT_EQ(test::MeshHash(mesh), c.hash);
    }
  }
}

}  // namespace
}  // namespace sg
