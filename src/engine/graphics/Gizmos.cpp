/*
 * Records debug lines and meshes into the context's gizmo list; nothing is drawn here. Colour and
 * matrix form a pen kept in the engine context, which each draw call reads at the moment it is
 * made. CollectGizmos binds the list and resets the pen before each component hook.
 */
#include "engine/graphics/Gizmos.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix.h"

#include <cmath>

namespace sg {
namespace {
EngineContext& Context() { return EngineContext::Current(); }

// Needs a non-null gizmoList, which callers check first. End points are transformed now, so later
// pen changes leave recorded lines alone.
void Emit(EngineContext& c, const Vector3& a, const Vector3& b) {
  c.gizmoList->lines.push_back(
      {Mat::MultiplyPoint3x4(c.gizmoMatrix, a), Mat::MultiplyPoint3x4(c.gizmoMatrix, b), c.gizmoColor});
}

// The mesh's own placement applies first, then the pen matrix.
void AddMesh(const MeshPtr& mesh, const Vector3& p, const Quaternion& r, const Vector3& s, bool wire) {
  EngineContext& c = Context();
  if (c.gizmoList == nullptr || !mesh) return;
  c.gizmoList->meshes.push_back({mesh, c.gizmoMatrix * Mat::TRS(p, r, s), c.gizmoColor, wire});
}
}  // namespace

Color Gizmos::color() { return Context().gizmoColor; }
void Gizmos::color(const Color& c) { Context().gizmoColor = c; }
Matrix4x4 Gizmos::matrix() { return Context().gizmoMatrix; }
void Gizmos::matrix(const Matrix4x4& m) { Context().gizmoMatrix = m; }

void Gizmos::DrawLine(const Vector3& from, const Vector3& to) {
  EngineContext& c = Context();
  if (c.gizmoList != nullptr) Emit(c, from, to);
}

void Gizmos::DrawWireCube(const Vector3& center, const Vector3& size) {
  EngineContext& c = Context();
  if (c.gizmoList == nullptr) return;
  const Vector3 h = size * 0.5f;
  auto corner = [&](int i) {
    // Bits 0, 1 and 2 of the index pick the positive side in x, y and z: corner 5 (binary 101) is
    // +x, -y, +z.
    return center + Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  };
  // Edges join corners whose index differs in one bit.
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if ((i & bit) == 0) Emit(c, corner(i), corner(i | bit));
}

void Gizmos::DrawWireSphere(const Vector3& center, float radius) {
  EngineContext& context = Context();
  if (context.gizmoList == nullptr) return;
  constexpr int kSegments = 32;
  for (int axis = 0; axis < 3; ++axis) {
    auto point = [&](int k) {
      const float a = static_cast<float>(k) / kSegments * 2.0f * Mathf::PI;
      const float c = std::cos(a) * radius, s = std::sin(a) * radius;
      if (axis == 0) return center + Vector3(0.0f, c, s);
      if (axis == 1) return center + Vector3(c, 0.0f, s);
      return center + Vector3(c, s, 0.0f);
    };
    // Point 32 lies at a full turn, so the last segment closes the circle.
    for (int k = 0; k < kSegments; ++k) Emit(context, point(k), point(k + 1));
  }
}

void Gizmos::DrawMesh(const MeshPtr& mesh, const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  AddMesh(mesh, position, rotation, scale, false);
}

void Gizmos::DrawWireMesh(const MeshPtr& mesh, const Vector3& position, const Quaternion& rotation,
                          const Vector3& scale) {
  AddMesh(mesh, position, rotation, scale, true);
}

void ResetGizmoPen(EngineContext& context) {
  context.gizmoColor = Color::white();
  context.gizmoMatrix = Matrix4x4(1.0f);
}

void CollectGizmos(World& world, const GizmoOptions& options, GizmoList& list) {
  // Cleared before the enabled test, so switching gizmos off empties the list instead of keeping
  // old entries.
  list.Clear();
  if (!options.enabled) return;
  Gizmos::Scope scope(list);
  const SceneObject* selected = options.selected.get();
  world.ForEachActiveComponent([&](Component& c) {
    // Every hook starts from white and the identity matrix.
    Gizmos::color(Color::white());
    Gizmos::matrix(Matrix4x4(1.0f));
    c.OnDrawGizmos();
    const bool isSelected =
        options.all || (selected != nullptr && c.transform().IsChildOf(selected->transform()));
    // Leaves only the lambda; the walk goes on with the next component.
    if (!isSelected) return;
    Gizmos::color(Color::white());
    // OnDrawGizmos may have changed the pen, so it is reset again for the second hook.
    Gizmos::matrix(Matrix4x4(1.0f));
    c.OnDrawGizmosSelected();
  });
}

}  // namespace sg
