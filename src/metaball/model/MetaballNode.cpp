/*
 * Draws the editor gizmo of a selected node: a wire sphere where its surface would lie alone and,
 * in tree-shaped seeds, a blade from the parent node. The seed and the blade mesh are found or
 * made on first need and kept for later calls.
 */
#include "metaball/model/MetaballNode.h"

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Gizmos.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "metaball/model/MetaballSeedBase.h"
#include "metaball/model/Utils.h"

#include <cmath>

namespace sg {

namespace {

// A thin blade from (0, 0, 0) to (0, 0, 1): two triangles crossing along +z.
MeshPtr MakeBoneMesh() {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices({{0.1f, 0, 0}, {-0.1f, 0, 0}, {0, 0.1f, 0}, {0, -0.1f, 0}, {0, 0, 1}});
  mesh->triangles({0, 1, 4, 2, 3, 4});
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace

void MetaballNode::OnDrawGizmosSelected() {
  if (Density() == 0.0f) return;
  // Searched again on each call until a seed is found; after that the kept one is used.
  if (!_seed) _seed = Utils::FindComponentInParents<MetaballSeedBase>(transform());
  const MetaballSeedBase* seed = _seed.get();
  if (seed != nullptr && seed->sourceRoot.get() == this) return;

  // Saved after the early returns, so every path that changes the gizmo state also reaches the
  // restore at the end.
  const Color color = Gizmos::color();
  const Matrix4x4 matrix = Gizmos::matrix();
  Gizmos::color(bSubtract ? Color::red() : Color::white());
  Gizmos::matrix(transform().localToWorldMatrix());
  // A lone cell's field (1 - d / r)^2 meets the threshold t at d = r (1 - sqrt t).
  const float radius = seed != nullptr ? baseRadius * (1.0f - std::sqrt(seed->powerThreshold)) : baseRadius;
  // With baseRadius 1 and a threshold of 0.15 the radius is about 0.61.
  Gizmos::DrawWireSphere(Vector3(0.0f), radius);

  const Transform* parent = transform().parent();
  const MetaballNode* parentNode = parent ? parent->gameObject().GetComponent<MetaballNode>() : nullptr;
  if (seed != nullptr && seed->IsTreeShape() && parentNode != nullptr && parentNode->Density() != 0.0f) {
    const Vector3 from = parent->position();
    const Vector3 to = transform().position();
    const Vector3 d = to - from;
    // Coincident nodes give LookRotation no direction to face.
    if (Vec::SqrMagnitude(d) >= Mathf::Epsilon) {
      if (!_boneMesh) _boneMesh = MakeBoneMesh();
      Gizmos::color(Color::blue());
      // Both ends are world positions, so the node's own matrix must not apply.
      Gizmos::matrix(Matrix4x4(1.0f));
      // The blade has unit length, so scaling by the distance makes its tip reach this node; its
      // width grows alike.
      Gizmos::DrawMesh(_boneMesh, from, Rot::LookRotation(d), Vector3(Vec::Magnitude(d)));
    }
  }
  Gizmos::color(color);
  Gizmos::matrix(matrix);
}

void MetaballNode::VisitFields(FieldVisitor& v) {
  v.Field("baseRadius", baseRadius);
  v.Field("bSubtract", bSubtract);
  v.Field("baseColor", baseColor);
}

}  // namespace sg
