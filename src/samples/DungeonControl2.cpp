#include "samples/DungeonControl2.h"

#include "engine/core/Fields.h"
#include "engine/sound/AudioSource.h"
#include "metaball/model/IMBrush.h"
#include "metaball/model/IncrementalModeling.h"
#include "samples/SurfaceCollider.h"

namespace sg {

void DungeonControl2::Start() {
  IncrementalModeling* surface = metaball.get();
  if (surface == nullptr) return;
  // The recorded strokes become a mesh here at the latest, so there is ground to stand on.
  if (!surface->Mesh()) surface->CreateMesh();
  GiveMeshToCollider(*surface);
}

void DungeonControl2::Attack(IMBrush& brush) {
  if (AudioSource* source = audioSource.get()) source->Play();
  brush.Draw();
  if (IncrementalModeling* surface = metaball.get()) GiveMeshToCollider(*surface);
}

void DungeonControl2::VisitFields(FieldVisitor& v) {
  v.Field("metaball", metaball);
  v.Field("audioSource", audioSource);
}

}  // namespace sg
