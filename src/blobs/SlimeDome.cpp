/*
 * Generates a dome mesh and gives the same instance to the filter and the collider on its object.
 * Awake does this, so the mesh is in place when the slime's Start reads it from the filter. Build
 * lays out the vertices before the triangles, whose indices are computed from that order.
 */
#include "blobs/SlimeDome.h"

#include "engine/core/FieldLimits.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Mathf.h"
#include "engine/physics/MeshCollider.h"

#include <algorithm>
#include <cmath>

namespace sg {

void SlimeDome::Awake() {
  constexpr const char* kRefused = "no dome is made";
  // Clamped from below as in Build, so 0 rings pass as 1 while 65 are refused. The || stops at the
  // first refusal, which keeps it to one error line.
  if (!FieldWithin(*this, "rings", std::max(rings, 1), 1, kMaxRings, kRefused) ||
      !FieldWithin(*this, "segments", std::max(segments, 3), 3, kMaxSegments, kRefused))
    return;
  const MeshPtr mesh = Build(baseRadius, height, rings, segments);
  if (auto* filter = gameObject().GetComponent<MeshFilter>()) filter->sharedMesh(mesh);
  if (auto* collider = gameObject().GetComponent<MeshCollider>()) collider->sharedMesh(mesh);
}

MeshPtr SlimeDome::Build(float baseRadius, float height, int rings, int segments) {
  rings = std::max(rings, 1);
  segments = std::max(segments, 3);
  if (rings > kMaxRings || segments > kMaxSegments) return nullptr;
  std::vector<Vector3> vertices;
  vertices.reserve(1 + static_cast<size_t>(rings) * static_cast<size_t>(segments));
  vertices.emplace_back(0.0f, 0.0f, -height);
  // A quarter ellipse from the apex (s = 0) to the rim (s = pi / 2) on every meridian.
  for (int k = 1; k <= rings; ++k) {
    // Example with the default 12 rings: k = 6 gives s = pi / 4, so rho is about 0.64 and z about
    // -0.85; k = 12 gives rho = 0.9 and z = 0, up to rounding.
    const float s = 0.5f * Mathf::PI * static_cast<float>(k) / static_cast<float>(rings);
    const float rho = baseRadius * std::sin(s), z = -height * std::cos(s);
    for (int j = 0; j < segments; ++j) {
      const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(segments);
      vertices.emplace_back(rho * std::cos(phi), rho * std::sin(phi), z);
    }
  }
  // Rings count from 1 because index 0 is the apex. The modulo closes the seam: with 48 segments,
  // at(2, 48) is 49, the same vertex as at(2, 0).
  auto at = [segments](int ring, int j) { return static_cast<uint32_t>(1 + (ring - 1) * segments + j % segments); };
  std::vector<uint32_t> triangles;
  triangles.reserve(3 * static_cast<size_t>(segments) * (2 * static_cast<size_t>(rings) - 1));
  // Clockwise seen from outside: the apex fan, then two triangles per quad between rings.
  for (int j = 0; j < segments; ++j) triangles.insert(triangles.end(), {0u, at(1, j + 1), at(1, j)});
  // Does nothing for a single ring, where the apex fan alone is the dome.
  for (int k = 1; k < rings; ++k)
    for (int j = 0; j < segments; ++j)
      triangles.insert(triangles.end(),
                       {at(k, j), at(k, j + 1), at(k + 1, j + 1), at(k, j), at(k + 1, j + 1), at(k + 1, j)});
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "SlimeDome";
  mesh->vertices(std::move(vertices));
  mesh->triangles(std::move(triangles));
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

void SlimeDome::VisitFields(FieldVisitor& v) {
  v.Field("baseRadius", baseRadius);
  v.Field("height", height);
  v.Field("rings", rings);
  v.Field("segments", segments);
}

}  // namespace sg
