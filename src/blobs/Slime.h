#pragma once
// A jelly mesh pushed by one finger: while the pointer drags over the "Touch" layer after
// starting on the "Slime" layer, the vertices near the previous touch point follow the
// finger's movement with a linear falloff; vertices without an inward neighbour anchor it.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Vector.h"

#include <map>
#include <vector>

namespace sg {

class Camera;
class MeshCollider;
class MeshFilter;

/// Deforms its object's own mesh copy under the pointer and keeps the collider on it.
class Slime final : public Component {
 public:
  /// The inward-neighbour search is quadratic: a mesh of more vertices is refused with one
  /// error line and stays rigid (the largest dome has 8,193).
  static constexpr int kMaxVertices = 10000;

  Ref<Camera> mainCamera;          ///< turns the pointer position into a ray; set in the scene
  Ref<MeshFilter> meshFilter;      ///< on the same object; found when the object comes alive
  Ref<MeshCollider> meshCollider;  ///< on the same object; found when the object comes alive
  /// Vertex index to the index of its nearest inward neighbour; only vertices that move have
  /// an entry. Filled once before the first frame.
  std::map<int, int> nearVertDict2;

  /// Finds the mesh filter and the mesh collider.
  void Awake() override;
  /// Builds the inward-neighbour table (none for a mesh above kMaxVertices), then starts mainLoop.
  void Start() override;
  /// One pass per physics step for the component's whole life: start a touch, or drag.
  Routine mainLoop();
  /// Puts every vertex back where the mesh had it when the drag routine began; a touch in
  /// progress goes on from there.
  void ResetShape();

  /// The inward-neighbour table of a vertex list (mesh space): for each vertex, the nearest
  /// vertex within 0.2 that lies closer to the origin in the same XY direction (under 0.1
  /// degrees apart); on equal distances the lower index.
  static std::map<int, int> BuildInwardNeighbours(const std::vector<Vector3>& vertices);
  /// One drag step on the working positions: every vertex of movable (increasing indices)
  /// closer than 0.95 to from moves by delta, weighted 1 at from down to 0 at 0.95, all
  /// weights taken from the positions before the step. scratch is reused between steps.
  static void Deform(std::vector<Vector3>& vertices, const std::vector<int>& movable, const Vector3& from,
                     const Vector3& delta, std::vector<Vector3>& scratch);

  std::string TypeName() const override { return "Slime"; }
  void VisitFields(FieldVisitor& v) override;

 private:
  /// Gives the working positions to the mesh, smooths its normals and refreshes the collider.
  void PushShape();

  MeshPtr _mesh;                  ///< the mesh filter's per-object copy
  std::vector<Vector3> _vertices; ///< working positions, mesh space
  std::vector<Vector3> _rest;     ///< the positions before the first drag
  std::vector<int> _movable;      ///< keys of nearVertDict2 in increasing order
  std::vector<Vector3> _moved;    ///< new positions of one step, one per movable vertex
};

}  // namespace sg
