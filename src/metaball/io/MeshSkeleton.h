#pragma once
// The bone hierarchy of a skinned mesh, as the exporters need it: a mesh stores only the
// bind poses, not which bone hangs below which.
#include "engine/math/Vector.h"

#include <string>
#include <vector>

namespace sg {

/// Bones in the order of the mesh's bind poses and of the bone indices of its skin weights.
struct MeshSkeleton {
  struct Bone {
    std::string name;
    int parent = -1;                                   ///< index of the parent bone, -1 for a root; always below this bone's index
    Vector3 localPosition{0.0f, 0.0f, 0.0f};           ///< relative to the parent bone (a root: to the mesh's model space)
    Quaternion localRotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< relative to the parent bone
    Vector3 localScale{1.0f, 1.0f, 1.0f};
  };
  std::vector<Bone> bones;
};

}  // namespace sg
