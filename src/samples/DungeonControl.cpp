/*
 * Grows a metaball blob one node at a time and keeps its collider on the latest mesh. Start
 * supplies the first mesh; AddCell hangs a node under the seed's source root, rebuilds and hands
 * the result over.
 */
#include "samples/DungeonControl.h"

#include "engine/core/Fields.h"
#include "engine/core/Instantiate.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Rotation.h"
#include "engine/sound/AudioSource.h"
#include "metaball/model/MetaballNode.h"
#include "metaball/model/StaticMetaballSeed.h"
#include "samples/SurfaceCollider.h"

namespace sg {

void DungeonControl::Start() {
  StaticMetaballSeed* seed = metaball.get();
  if (seed == nullptr) return;
  // Nothing else builds the blob before the first shot: without a mesh the player would
  // fall through the floor.
  if (!seed->Mesh()) seed->CreateMesh();
  GiveMeshToCollider(*seed);
}

void DungeonControl::AddCell(const Vector3& position, float size) {
  // Played before the blob is checked, so a missing seed or root still gives the sound but no node
  // or effect.
  if (AudioSource* source = audioSource.get()) source->Play();
  StaticMetaballSeed* seed = metaball.get();
  MetaballNode* root = seed != nullptr ? seed->sourceRoot.get() : nullptr;
  if (root == nullptr) return;

  SceneObject& nodeObject = SceneObject::Create("MetaballNode");
  Transform& node = nodeObject.transform();
  node.SetParent(&root->transform(), true);
  node.position(position);
  node.localScale(Vec3::one);
  node.localRotation(Rot::identity);
  nodeObject.AddComponent<MetaballNode>().baseRadius = size;

  // The node needs its parent, placement and radius before this rebuild, and the collider must
  // wait for the new mesh.
  seed->CreateMesh();
  GiveMeshToCollider(*seed);
  Spawn(hitPS, position, Rot::identity);
}

void DungeonControl::VisitFields(FieldVisitor& v) {
  v.Field("metaball", metaball);
  v.Field("hitPS", hitPS);
  v.Field("audioSource", audioSource);
}

}  // namespace sg
