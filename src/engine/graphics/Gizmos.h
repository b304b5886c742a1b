#pragma once
// Editor debug drawing: wire boxes, wire spheres, lines and meshes in a colour and a matrix.
// Components draw in OnDrawGizmos / OnDrawGizmosSelected; the calls land in the gizmo list
// made current in the engine context by the renderer for that frame (outside one they are
// dropped).
#include "engine/core/ContextBinding.h"
#include "engine/core/Object.h"
#include "engine/graphics/Mesh.h"
#include "engine/math/Geometry.h"

#include <vector>

namespace sg {

class SceneObject;
class World;

/// What the gizmo calls of one frame drew, in world space.
struct GizmoList {
  struct Line {
    Vector3 from, to;
    Color color;
  };
  struct MeshItem {
    MeshPtr mesh;
    Matrix4x4 matrix;
    Color color;
    bool wire = false;
  };
  std::vector<Line> lines;
  std::vector<MeshItem> meshes;
  void Clear() {
    lines.clear();
    meshes.clear();
  }
  bool empty() const { return lines.empty() && meshes.empty(); }
};

/// Which gizmos a frame draws: none unless enabled; OnDrawGizmos of every active
/// component, OnDrawGizmosSelected of the selected object and its children (or of all).
struct GizmoOptions {
  bool enabled = false;
  bool all = false;
  Ref<SceneObject> selected;
};

/// White and the identity matrix, as drawing into a new list starts.
void ResetGizmoPen(EngineContext& context);

class Gizmos {
 public:
  static Color color();
  static void color(const Color& c);
  static Matrix4x4 matrix();
  static void matrix(const Matrix4x4& m);

  static void DrawLine(const Vector3& from, const Vector3& to);
  /// The twelve edges of a box of the given centre and full size.
  static void DrawWireCube(const Vector3& center, const Vector3& size);
  /// Three circles, one in each axis plane.
  static void DrawWireSphere(const Vector3& center, float radius);
  static void DrawMesh(const MeshPtr& mesh, const Vector3& position = Vector3(0.0f),
                       const Quaternion& rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f),
                       const Vector3& scale = Vector3(1.0f));
  static void DrawWireMesh(const MeshPtr& mesh, const Vector3& position = Vector3(0.0f),
                           const Quaternion& rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f),
                           const Vector3& scale = Vector3(1.0f));

  /// Makes a list current for its lifetime; each change of list starts with colour white and
  /// the identity matrix.
  using Scope = ContextBinding<&EngineContext::gizmoList, &ResetGizmoPen>;
};

/// Calls the gizmo hooks of the world's components as the options ask, into list.
void CollectGizmos(World& world, const GizmoOptions& options, GizmoList& list);

}  // namespace sg
