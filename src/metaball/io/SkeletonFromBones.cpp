/*
 * Maps each transform to its position in the span, then copies names and local placements while
 * turning parent pointers into indices. Parent order is not checked here, so the caller must list
 * parents before children to keep the rule of MeshSkeleton.
 */
#include "metaball/io/SkeletonFromBones.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <unordered_map>

namespace sg {

MeshSkeleton SkeletonFromBones(std::span<Transform* const> bones) {
  std::unordered_map<const Transform*, int> index;
  index.reserve(bones.size());
  // emplace keeps the first entry, so a transform listed twice resolves to its lower index.
  for (size_t k = 0; k < bones.size(); ++k) index.emplace(bones[k], static_cast<int>(k));
  MeshSkeleton skeleton;
  skeleton.bones.resize(bones.size());
  for (size_t k = 0; k < bones.size(); ++k) {
    const Transform& t = *bones[k];
    MeshSkeleton::Bone& b = skeleton.bones[k];
    b.name = t.gameObject().name;
    const auto parent = index.find(t.parent());
    b.parent = parent == index.end() ? -1 : parent->second;
    b.localPosition = t.localPosition();
    b.localRotation = t.localRotation();
    b.localScale = t.localScale();
  }
  return skeleton;
}

}  // namespace sg
