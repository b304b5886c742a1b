#pragma once
// The exporters' bone hierarchy read from the bone transforms of a skinned build.
#include "metaball/io/MeshSkeleton.h"

#include <span>

namespace sg {

class Transform;

/// Bones in the given order, each named after its scene object, with its local placement and
/// the index of its parent among bones (-1 when the parent is not one of them, as for the
/// bone hanging directly below the build's root transform).
MeshSkeleton SkeletonFromBones(std::span<Transform* const> bones);

}  // namespace sg
