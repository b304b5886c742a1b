#pragma once
// The root of a node hierarchy: a node that adds nothing to the field (a skinned seed still
// gives it a cell, and so a bone).
#include "metaball/model/MetaballNode.h"

namespace sg {

/// A node whose density is 0 whatever its flags.
class MetaballRootNode final : public MetaballNode {
 public:
  float Density() const override { return 0.0f; }
  std::string TypeName() const override { return "MetaballRootNode"; }
};

}  // namespace sg
