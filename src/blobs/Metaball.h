#pragma once
// A metaball blob pulled into shape with one finger: the player grabs a node on the
// "Metaball" layer and drags it in a plane facing the camera; nodes that lay near it at
// start-up follow when they fall too far behind, down a chain of bounded depth, and the
// blob's mesh producer rebuilds after every drag step.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sg {

class Camera;
class ImplicitSurfaceMeshCreaterBase;
class SceneObject;

/// Drags the MetaballNode objects below its object and rebuilds the blob.
class Metaball final : public Component {
 public:
  Ref<Camera> mainCamera;  ///< turns the pointer position into a ray; set in the scene
  /// Objects of the active nodes on this object and below, this object first, then the
  /// children depth first. Filled at creation.
  std::vector<Ref<SceneObject>> nodeList;
  Ref<ImplicitSurfaceMeshCreaterBase> surface;  ///< the mesh producer on the same object
  /// Node object instance id to the nodes that lay within 0.4 of it at creation (itself
  /// included, in nodeList order).
  std::unordered_map<std::int64_t, std::vector<Ref<SceneObject>>> nearNodeDict;

  /// Finds the producer and the nodes, starts mainLoop, then builds the neighbour table.
  void Start() override;
  /// One pass per physics step for the component's whole life: grab, or drag and rebuild.
  Routine mainLoop();
  /// Moves node by diff, first pulling along each start-up neighbour farther than 0.6 from
  /// the node's target (by the same diff, one level deeper). False when a neighbour would
  /// have to follow below level 2; what moved before the refusal stays moved.
  bool moveNode(SceneObject& node, const Vector3& diff, int depth);
  /// Puts every node back where it lay at creation and rebuilds the blob.
  void ResetShape();

  std::string TypeName() const override { return "Metaball"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  std::vector<Vector3> _startPositions;  ///< of nodeList, at creation
};

}  // namespace sg
