#pragma once
// A second, deliberately plain build of the metaball mesh: whole-grid arrays, every point
// visiting its whole box, one loop per step. Tests compare the builder's buffers to its
// byte for byte.
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"

#include <span>

namespace sg::testing {

/// Builds the mesh of the points' field the plain way into mesh (same arguments as the builder).
void ReferenceMetaballMesh(Mesh& mesh, const Vector3& center, const Vector3& extent, float cellSize,
                           std::span<const MetaballBuilder::MetaballPointInfo> points, float powerThreshold,
                           bool bReverse, const Vector3& uDir, const Vector3& vDir, const Vector3& uvOffset,
                           bool withSkin, bool withColor);

}  // namespace sg::testing
