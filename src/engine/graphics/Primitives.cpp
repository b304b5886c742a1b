/*
 * Builds the primitive meshes from code and keeps one shared copy of each in the engine context.
 * The shapes collect vertices and indices in a Builder, either through Revolve for the round ones
 * or as flat quads, and Finish turns them into a Mesh. SharedMesh calls CreateMesh once per type
 * and context; CreateObject only stores the name, which the MeshFilter resolves through FromName
 * and SharedMesh when it is read.
 */
#include "engine/graphics/Primitives.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/math/Mathf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sg::Primitives {
namespace {

struct Builder {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<uint32_t> idx;
  // Appends to the three arrays together, so that one index addresses position, normal and uv; the
  // returned index is what Quad expects.
  uint32_t Add(const Vector3& p, const Vector3& normal, const Vector2& t) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(t);
    return static_cast<uint32_t>(v.size() - 1);
  }
  /// Quad a b c d, clockwise seen from the front.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { idx.insert(idx.end(), {a, b, c, a, c, d}); }
  // Moves the arrays out, so a Builder serves for one mesh only.
  MeshPtr Finish(const std::string& name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->vertices(std::move(v));
    m->normals(std::move(n));
    m->uv(std::move(uv));
    m->triangles(std::move(idx));
    m->RecalculateBounds();
    return m;
  }
};

// Rings of a surface of revolution about y: profile(t) gives (radius, y) for t in 0..1
// from the bottom pole to the top pole, with its outward normal direction.
void Revolve(Builder& b, int rings, int segments, const auto& profile) {
  // Offsets the indices, so a surface can be added to a builder that already holds vertices.
  const uint32_t base = static_cast<uint32_t>(b.v.size());
  for (int r = 0; r <= rings; ++r) {
    const float t = static_cast<float>(r) / static_cast<float>(rings);
    const auto [radius, y, nr, ny] = profile(t);
    // Runs to segments inclusive: the last vertex repeats the first position but has u = 1 instead
    // of 0, which lets the texture close without running backwards across the last quad.
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(segments);
      const float a = u * 2.0f * Mathf::PI;
      const float cx = std::cos(a), cz = std::sin(a);
      b.Add({radius * cx, y, radius * cz}, Vec::Normalized(Vector3(nr * cx, ny, nr * cz)), {u, t});
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // With 24 segments a row has 25 vertices, so r = 1, s = 2 and base 0 give a = 27 and the
      // quad 27, 52, 53, 28.
      const uint32_t a = base + static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
      // Seen from outside, increasing angle (from +x towards +z) runs to the right.
      b.Quad(a, a + row, a + row + 1, a + 1);
    }
}

MeshPtr Cube() {
  Builder b;
  // Each face: normal, and two axes (right, up) as seen from outside.
  const Vector3 faces[6][3] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const auto& f : faces) {
    // For the first face c is (0, 0, -0.5), and the corners run from (-0.5, -0.5, -0.5) to (0.5,
    // 0.5, -0.5). Faces share no vertices, 24 in all, because each corner needs a different normal
    // per face.
    const Vector3 c = f[0] * 0.5f, r = f[1] * 0.5f, u = f[2] * 0.5f;
    const uint32_t a = b.Add(c - r - u, f[0], {0, 0});
    const uint32_t bb = b.Add(c - r + u, f[0], {0, 1});
    const uint32_t cc = b.Add(c + r + u, f[0], {1, 1});
    const uint32_t d = b.Add(c + r - u, f[0], {1, 0});
    b.Quad(a, bb, cc, d);
  }
  return b.Finish("Cube");
}

MeshPtr Grid(const std::string& name, float size, int cells, bool facingUp) {
  Builder b;
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(cells);
      const float w = static_cast<float>(j) / static_cast<float>(cells);
      // Centres the grid: with size 10 and 10 cells, i = 0 gives x = -5 and i = 10 gives x = 5.
      const float x = (u - 0.5f) * size, y = (w - 0.5f) * size;
      if (facingUp)
        b.Add({x, 0, y}, {0, 1, 0}, {u, w});
      else
        b.Add({x, y, 0}, {0, 0, -1}, {u, w});
    }
  const uint32_t row = static_cast<uint32_t>(cells + 1);
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      const uint32_t a = static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
      b.Quad(a, a + row, a + row + 1, a + 1);
    }
  return b.Finish(name);
}

}  // namespace

MeshPtr CreateSphere(float radius, int rings, int segments) {
  Builder b;
  // Fewer than 2 rings or 3 segments would enclose no volume, and zero would divide by zero in
  // Revolve.
  rings = std::max(2, rings);
  segments = std::max(3, segments);
  Revolve(b, rings, segments, [&](float t) {
    // Latitude from -90 to 90 degrees; t = 0.25 gives -45 degrees. The normal uses c and s without
    // the radius, so it does not depend on the size.
    const float phi = (t - 0.5f) * Mathf::PI;
    const float c = std::cos(phi), s = std::sin(phi);
    return std::array<float, 4>{radius * c, radius * s, c, s};
  });
  return b.Finish("Sphere");
}

MeshPtr CreateMesh(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere:
      return CreateSphere(0.5f, 16, 24);
    case PrimitiveType::Cube:
      return Cube();
    case PrimitiveType::Plane:
      return Grid("Plane", 10.0f, 10, true);
    case PrimitiveType::Quad:
      return Grid("Quad", 1.0f, 1, false);
    case PrimitiveType::Capsule: {
      // Two half spheres of radius 0.5 joined by a cylinder of height 1.
      Builder b;
      constexpr int kCap = 8;
      // 8 rings of quads for each cap and one for the straight wall, 17 in all.
      Revolve(b, 2 * kCap + 1, 24, [&](float t) {
        // Turns t back into the ring number, 0 to 17: up to 8 is the lower cap, from 9 the upper
        // one.
        const float k = t * static_cast<float>(2 * kCap + 1);
        if (k <= kCap) {
          // k = 0 gives -90 degrees and y = -1; k = 8 gives 0 degrees and y = -0.5, where the wall
          // starts.
          const float phi = (k / kCap - 1.0f) * Mathf::PI * 0.5f;
          return std::array<float, 4>{0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
        }
        if (k >= kCap + 1) {
          // k = 9 gives 0 degrees and y = 0.5; k = 17 gives 90 degrees and y = 1.
          const float phi = (k - kCap - 1) / kCap * Mathf::PI * 0.5f;
          return std::array<float, 4>{0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)};
        }
        // Rings fall on whole k, so this is reached only when rounding leaves k slightly above 8
        // or below 9; the wall formula meets both caps there.
        return std::array<float, 4>{0.5f, -0.5f + (k - kCap), 1.0f, 0.0f};
      });
      return b.Finish("Capsule");
    }
  }
  // A value outside the enum gets an empty mesh rather than null.
  return std::make_shared<Mesh>();
}

std::string Name(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
  }
  return "Primitive";
}

std::optional<PrimitiveType> FromName(std::string_view name) {
  // Compares with Name, so the match is case-sensitive and "cube" finds nothing. A new primitive
  // must be added to this list to be found by name.
  for (PrimitiveType t : {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cube, PrimitiveType::Plane,
                          PrimitiveType::Quad})
    if (Name(t) == name) return t;
  return std::nullopt;
}

MeshPtr SharedMesh(PrimitiveType type) {
  std::vector<MeshPtr>& shared = EngineContext::Current().primitiveMeshes;
  const auto index = static_cast<size_t>(type);
  // The enum value is the slot: asking for Cube (2) first grows the list to 3 and leaves slots 0
  // and 1 null until they are wanted.
  if (shared.size() <= index) shared.resize(index + 1);
  MeshPtr& m = shared[index];
  if (!m) m = CreateMesh(type);
  return m;
}

SceneObject& CreateObject(PrimitiveType type) {
  SceneObject& o = SceneObject::Create(Name(type));
  o.AddComponent<MeshFilter>().UseBuiltinMesh(Name(type));
  o.AddComponent<MeshRenderer>();
  return o;
}

}  // namespace sg::Primitives
