/*
 * Deforms a mesh while the pointer is held, on working positions kept here, and hands them to the
 * mesh after each step. Start picks the vertices that may move from the filter's shared mesh,
 * whereas mainLoop edits the filter's own copy, so the indices in _movable rely on both having the
 * same vertex order. On each physics step mainLoop turns the pointer into hit points, Deform
 * shifts the working positions between two of them, and PushShape updates mesh and collider.
 * ResetShape goes through PushShape too.
 */
#include "blobs/Slime.h"

#include "engine/core/FieldLimits.h"
#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"

namespace sg {
namespace {

constexpr float kNeighbourRadius = 0.2f;  ///< inward-neighbour search radius (at most)
constexpr float kMaxAngle = 0.1f;         ///< degrees between XY directions (strictly less)
constexpr float kRayLength = 10.0f;
constexpr float kFalloff = 0.95f;         ///< drag falloff radius (strictly less)

}  // namespace

void Slime::Awake() {
  meshFilter = gameObject().GetComponent<MeshFilter>();
  meshCollider = gameObject().GetComponent<MeshCollider>();
}

void Slime::Start() {
  const MeshPtr& shared = meshFilter ? meshFilter->sharedMesh() : nullptr;
  const size_t vertices = shared ? shared->vertices().size() : 0;
  const bool searchable = FieldWithin(*this, "the mesh's vertex count", static_cast<double>(vertices), 0, kMaxVertices,
                                      "the slime does not deform");
  // With no mesh or a refused one the table stays empty, so _movable is empty as well: the routine
  // still runs, but Deform has nothing to move.
  nearVertDict2 = shared && searchable ? BuildInwardNeighbours(shared->vertices()) : std::map<int, int>{};
  _movable.clear();
  _movable.reserve(nearVertDict2.size());
  for (const auto& [vertex, inward] : nearVertDict2) _movable.push_back(vertex);
  _moved.resize(_movable.size());
  StartRoutine(mainLoop());
}

std::map<int, int> Slime::BuildInwardNeighbours(const std::vector<Vector3>& vertices) {
  // Every pair, as the rule states it: O(n^2), once at creation. The distance test comes
  // first only because it is the cheapest; all four tests must hold, so the table is the same.
  std::map<int, int> table;
  const int n = static_cast<int>(vertices.size());
  for (int i = 0; i < n; ++i) {
    const Vector3& vi = vertices[static_cast<size_t>(i)];
    const float lengthI = Vec::Magnitude(vi);
    const Vector3 flatI(vi.x, vi.y, 0.0f);
    // Starts above kNeighbourRadius, so the radius alone decides for the first candidate; after
    // that only a strictly nearer vertex replaces it.
    float best = 1.0f;
    int found = -1;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const Vector3& vj = vertices[static_cast<size_t>(j)];
      const float d = Vec::Distance(vi, vj);
      if (d > kNeighbourRadius || d >= best) continue;
      // Strictly closer to the origin: vertices at the same position have equal lengths and can
      // never be each other's neighbour.
      if (Vec::Magnitude(vj) >= lengthI) continue;
      if (Vec::Angle(flatI, Vector3(vj.x, vj.y, 0.0f)) >= kMaxAngle) continue;
      best = d;
      found = j;
    }
    if (found >= 0) table.emplace(i, found);
  }
  return table;
}

void Slime::Deform(std::vector<Vector3>& vertices, const std::vector<int>& movable, const Vector3& from,
                   const Vector3& delta, std::vector<Vector3>& scratch) {
  // Weights read the positions before the step: collect every new position, then write.
  scratch.resize(movable.size());
  for (size_t m = 0; m < movable.size(); ++m) {
    const Vector3& v = vertices[static_cast<size_t>(movable[m])];
    const float d = Vec::Distance(from, v);
    // Example: at d = 0.475 the weight is 0.475 / -0.95 + 1 = 0.5, so the vertex takes half of
    // delta.
    scratch[m] = d < kFalloff ? v + delta * (d / -kFalloff + 1.0f) : v;
  }
  for (size_t m = 0; m < movable.size(); ++m) vertices[static_cast<size_t>(movable[m])] = scratch[m];
}

void Slime::PushShape() {
  // The copy comes first because normals and bounds are worked out from the mesh's new positions;
  // the collider gets the mesh once it is complete.
  _mesh->MutableVertices() = _vertices;
  _mesh->MarkModified();
  _mesh->RecalculateNormals();
  _mesh->RecalculateBounds();
  if (MeshCollider* collider = meshCollider.get()) collider->sharedMesh(_mesh);
}

void Slime::ResetShape() {
  // Null until mainLoop has taken the mesh. An undeformed shape returns early too, which saves the
  // normals and collider work.
  if (!_mesh || _vertices == _rest) return;
  _vertices = _rest;
  PushShape();
}

Routine Slime::mainLoop() {
  _mesh = meshFilter ? meshFilter->mesh() : nullptr;
  _vertices = _mesh ? _mesh->vertices() : std::vector<Vector3>{};
  _rest = _vertices;
  bool touch = false;
  Vector3 hitPos(0.0f);
  const int touchMask = LayerMask::GetMask({"Touch"});
  const int slimeMask = LayerMask::GetMask({"Slime"});
  for (;;) {
    const Camera* camera = mainCamera.get();
    if (!Input::GetMouseButton(0)) {
      // Letting go ends the touch, so the next press has to hit the "Slime" layer again before it
      // can drag.
      touch = false;
    } else if (camera != nullptr) {
      const Ray ray = camera->ScreenPointToRay(Input::mousePosition());
      RaycastHit hit;
      // A miss while the button is held leaves touch and hitPos alone; the next hit then drags by
      // the whole way from the last point that did hit.
      if (Physics::Raycast(ray, hit, kRayLength, touchMask)) {
        const Vector3 p = hit.point;
        if (!touch) {
          // The pass that starts a touch only notes where it began.
          if (Physics::Raycast(ray, kRayLength, slimeMask)) {
            touch = true;
            hitPos = p;
          }
        } else if (_mesh) {
          Deform(_vertices, _movable, hitPos, p - hitPos, _moved);
          hitPos = p;
          PushShape();
        }
      }
    }
    co_await WaitForFixedUpdate{};
  }
}

void Slime::VisitFields(FieldVisitor& v) {
  v.Field("mainCamera", mainCamera);
  v.Field("meshFilter", meshFilter);
  v.Field("meshCollider", meshCollider);
}

}  // namespace sg
