#include "blobs/Metaball.h"

#include "blobs/DragPlane.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Camera.h"
#include "engine/math/Mathf.h"
#include "metaball/model/ImplicitSurfaceMeshCreaterBase.h"
#include "metaball/model/MetaballNode.h"

namespace sg {
namespace {

constexpr float kNeighbourRadius = 0.4f;  ///< start-up neighbours (strictly less)
constexpr float kFollowDistance = 0.6f;   ///< a neighbour farther than this follows
constexpr int kDeepestPull = 2;           ///< deepest level that may still pull neighbours
constexpr float kNoGrabRadius = 0.1f;     ///< around the world origin (strictly less)
constexpr float kPlaneOffset = 0.5f;      ///< drag plane behind the object along world z

}  // namespace

void Metaball::Start() {
  surface = gameObject().GetComponent<ImplicitSurfaceMeshCreaterBase>();
  nodeList.clear();
  for (MetaballNode* node : gameObject().GetComponentsInChildren<MetaballNode>())
    if (node->enabled()) nodeList.emplace_back(&node->gameObject());
  StartRoutine(mainLoop());
  // The routine's first pass holds nothing, so no node has moved yet.
  nearNodeDict.clear();
  _startPositions.clear();
  for (const Ref<SceneObject>& a : nodeList) {
    _startPositions.push_back(a->transform().position());
    std::vector<Ref<SceneObject>> near;
    const Vector3 pa = a->transform().position();
    for (const Ref<SceneObject>& b : nodeList)
      if (Vec::Distance(pa, b->transform().position()) < kNeighbourRadius) near.push_back(b);
    nearNodeDict[a->GetInstanceID()] = std::move(near);
  }
}

void Metaball::ResetShape() {
  for (size_t i = 0; i < nodeList.size() && i < _startPositions.size(); ++i)
    if (SceneObject* node = nodeList[i].get()) node->transform().position(_startPositions[i]);
  if (ImplicitSurfaceMeshCreaterBase* s = surface.get()) s->CreateMesh();
}

bool Metaball::moveNode(SceneObject& node, const Vector3& diff, int depth) {
  const Vector3 target = node.transform().position() + diff;
  if (auto it = nearNodeDict.find(node.GetInstanceID()); it != nearNodeDict.end()) {
    // Index walk: a recursive call may not change the list, but keep no iterator across it.
    const std::vector<Ref<SceneObject>>& near = it->second;
    for (size_t k = 0; k < near.size(); ++k) {
      SceneObject* neighbour = near[k].get();
      if (neighbour == nullptr) continue;
      if (Vec::Distance(neighbour->transform().position(), target) <= kFollowDistance) continue;
      if (depth > kDeepestPull) return false;
      if (!moveNode(*neighbour, diff, depth + 1)) return false;
    }
  }
  node.transform().position(target);
  return true;
}

Routine Metaball::mainLoop() {
  DragPlane drag(transform().position(), kPlaneOffset);
  // A node at the world origin stays put (its drag point is still taken).
  auto awayFromOrigin = [](const SceneObject& hit) { return Vec::Magnitude(hit.transform().position()) >= kNoGrabRadius; };
  for (;;) {
    if (const std::optional<DragPlane::Step> step = drag.Pass(mainCamera.get(), awayFromOrigin)) {
      moveNode(*step->held, step->diff, 0);
      if (ImplicitSurfaceMeshCreaterBase* producer = surface.get()) producer->CreateMesh();
    }
    co_await WaitForFixedUpdate{};
  }
}

void Metaball::VisitFields(FieldVisitor& v) { v.Field("mainCamera", mainCamera); }

}  // namespace sg
