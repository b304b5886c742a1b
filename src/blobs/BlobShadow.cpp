/*
 * Draws a soft ground shadow as vertex alpha on a flat grid. Awake builds the grid once, fully
 * transparent, and hands it to the object's MeshFilter; LateUpdate then rewrites only the alpha
 * from the sphere positions of the linked blob. If Awake refuses the resolution, the mesh stays
 * null and LateUpdate does nothing.
 */
#include "blobs/BlobShadow.h"

#include "blobs/Metaball_old.h"
#include "engine/core/FieldLimits.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/MeshFilter.h"

#include <algorithm>
#include <cmath>

namespace sg {

void BlobShadow::Awake() {
  // Zero or a negative resolution becomes a single cell, which also keeps the divisions by n below
  // valid.
  const int n = std::max(resolution, 1);
  if (!FieldWithin(*this, "resolution", n, 1, kMaxResolution, "no shadow grid is made")) return;
  const int side = n + 1;
  std::vector<Vector3> vertices;
  vertices.reserve(static_cast<size_t>(side) * static_cast<size_t>(side));
  // The grid is centred on the object's origin: size 4 with resolution 2 gives x and z values of
  // -2, 0 and 2, nine vertices in all.
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i)
      vertices.emplace_back(size * (static_cast<float>(i) / static_cast<float>(n) - 0.5f), 0.0f,
                            size * (static_cast<float>(j) / static_cast<float>(n) - 0.5f));
  std::vector<uint32_t> triangles;
  triangles.reserve(6 * static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<uint32_t>(j * side + i);
      // Corners of one cell: with n = 2 (side 3), cell i = 1, j = 1 has a = 4, b = 5, c = 7 and d
      // = 8.
      const uint32_t b = a + 1, c = a + static_cast<uint32_t>(side), d = c + 1;
      triangles.insert(triangles.end(), {a, c, b, b, c, d});  // clockwise seen from above
    }
  _mesh = std::make_shared<Mesh>();
  _mesh->name = "BlobShadow";
  _mesh->vertices(std::move(vertices));
  _mesh->triangles(std::move(triangles));
  _mesh->colors(std::vector<Color>(_mesh->vertices().size(), Color(0.0f, 0.0f, 0.0f, 0.0f)));
  _mesh->RecalculateNormals();
  _mesh->RecalculateBounds();
  if (auto* filter = gameObject().GetComponent<MeshFilter>()) filter->mesh(_mesh);
}

void BlobShadow::LateUpdate() {
  const Metaball_old* source = blob.get();
  if (source == nullptr || !_mesh) return;
  _casters.clear();
  for (const Ref<SceneObject>& s : source->sphereList)
    if (s) _casters.push_back(transform().InverseTransformPoint(s->transform().position()));
  // Positions are compared in this object's local space, so moving either the spheres or the
  // shadow object triggers a rebuild, while a still scene skips the vertices-times-spheres loop.
  if (_casters == _lastCasters) return;
  _lastCasters = _casters;
  // Each sphere darkens the ground under it with a Gaussian of its XZ distance; the sum
  // saturates, so that a crowd of spheres makes one shadow and not a black spot.
  const float invSoft2 = 1.0f / std::max(softness * softness, 1e-6f);
  const std::vector<Vector3>& vertices = _mesh->vertices();
  std::vector<Color>& colors = _mesh->MutableColors();
  for (size_t v = 0; v < vertices.size(); ++v) {
    float field = 0.0f;
    for (const Vector3& c : _casters) {
      const float dx = vertices[v].x - c.x, dz = vertices[v].z - c.z;
      field += std::exp(-(dx * dx + dz * dz) * invSoft2);
    }
    // One sphere straight above a vertex gives field 1 and about 0.39 of strength; four there give
    // about 0.86, and the alpha never exceeds strength.
    colors[v].a = strength * (1.0f - std::exp(-0.5f * field));
  }
  _mesh->MarkModified();
}

void BlobShadow::VisitFields(FieldVisitor& v) {
  v.Field("blob", blob);
  v.Field("size", size);
  v.Field("resolution", resolution);
  v.Field("softness", softness);
  v.Field("strength", strength);
}

}  // namespace sg
