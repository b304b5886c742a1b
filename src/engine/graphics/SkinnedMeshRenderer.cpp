/*
 * Turns bone transforms into skin matrices, blends them per vertex on the CPU and estimates the
 * drawn box. GetSkinMatrices produces one matrix per bind pose, the list SkinVertices expects as
 * skin and indexes with each vertex's bone indices. The bounds don't depend on the skinned
 * vertices: they come from localBounds carried by the root bone, or by the renderer's own
 * transform when no root bone is set.
 */
#include "engine/graphics/SkinnedMeshRenderer.h"

#include "engine/core/Fields.h"

#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix.h"

namespace sg {

void SkinnedMeshRenderer::GetSkinMatrices(std::vector<Matrix4x4>& out) const {
  out.clear();
  if (!_mesh || bones.empty()) return;
  const std::vector<Matrix4x4>& bind = _mesh->bindposes();
  // Sized by the bind poses, not the bones: with 3 bind poses and 2 bones the third matrix is
  // identity, and surplus bones are ignored.
  out.resize(bind.size(), Mat::identity);
  for (size_t i = 0; i < bind.size(); ++i) {
    const Transform* bone = i < bones.size() ? bones[i].get() : nullptr;
    // A missing bone leaves its vertices where the bind pose put them.
    out[i] = bone != nullptr ? bone->localToWorldMatrix() * bind[i] : Mat::identity;
  }
}

Bounds SkinnedMeshRenderer::bounds() const {
  const Transform* root = rootBone.get() != nullptr ? rootBone.get() : &transform();
  const Matrix4x4 m = root->localToWorldMatrix();
  // Starts as a point at the moved centre, so the box grows only around its own corners and
  // doesn't take in the world origin.
  Bounds out(Mat::MultiplyPoint3x4(m, localBounds.center), Vector3(0.0f));
  // The bits of i pick the signs: i = 5 is binary 101, giving +x, -y, +z. All eight corners are
  // needed because a rotation can make any of them the outermost.
  for (int i = 0; i < 8; ++i) {
    const Bounds& b = localBounds;
    const Vector3 corner = b.center + Vector3((i & 1) ? b.extents.x : -b.extents.x,
                                              (i & 2) ? b.extents.y : -b.extents.y,
                                              (i & 4) ? b.extents.z : -b.extents.z);
    out.Encapsulate(Mat::MultiplyPoint3x4(m, corner));
  }
  return out;
}

void SkinVertices(const Mesh& mesh, const std::vector<Matrix4x4>& skin, std::vector<Vector3>& positions,
                  std::vector<Vector3>& normals) {
  const std::vector<Vector3>& v = mesh.vertices();
  const std::vector<Vector3>& n = mesh.normals();
  const std::vector<BoneWeight>& w = mesh.boneWeights();
  // Normals count only when there is one per vertex; otherwise the output list is emptied.
  const bool hasNormals = n.size() == v.size();
  positions.resize(v.size());
  normals.resize(hasNormals ? v.size() : 0);
  const int boneCount = static_cast<int>(skin.size());
  // An index outside the skin list reads as identity instead of reaching past the end.
  auto bone = [&](int index) -> const Matrix4x4& {
    static const Matrix4x4 kIdentity{1.0f};
    return index >= 0 && index < boneCount ? skin[static_cast<size_t>(index)] : kIdentity;
  };
  for (size_t i = 0; i < v.size(); ++i) {
    if (i >= w.size()) {
      positions[i] = v[i];
      if (hasNormals) normals[i] = n[i];
      continue;
    }
    const BoneWeight& bw = w[i];
    // Blending with no weight would give a zero matrix and collapse the vertex to the origin, so
    // it is copied unchanged.
    if (bw.weight0 + bw.weight1 + bw.weight2 + bw.weight3 <= 0.0f) {
      positions[i] = v[i];
      if (hasNormals) normals[i] = n[i];
      continue;
    }
    // Weights are used as given, so they should sum to 1. With 0.75 on a bone moved by 4 and 0.25
    // on one at rest, the vertex moves by 3.
    const Matrix4x4 m = bone(bw.boneIndex0) * bw.weight0 + bone(bw.boneIndex1) * bw.weight1 +
                        bone(bw.boneIndex2) * bw.weight2 + bone(bw.boneIndex3) * bw.weight3;
    positions[i] = Vector3(m * Vector4(v[i], 1.0f));
    // w = 0 leaves the translation out, and normalizing undoes the length change from blending or
    // scale.
    if (hasNormals) normals[i] = Vec::Normalized(Vector3(m * Vector4(n[i], 0.0f)));
  }
}

void SkinnedMeshRenderer::VisitFields(FieldVisitor& v) {
  Renderer::VisitFields(v);
  v.Field("bones", bones);
  v.Field("rootBone", rootBone);
  v.Field("localBounds", localBounds);
}

}  // namespace sg
