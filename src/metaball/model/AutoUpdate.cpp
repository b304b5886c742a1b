/*
 * Looks up the surface producer on its own object, keeps the reference and has it rebuild its mesh
 * on every update.
 */
#include "metaball/model/AutoUpdate.h"

#include "engine/core/Log.h"
#include "engine/core/RequiredCompanion.h"
#include "engine/core/SceneObject.h"
#include "engine/io/JsonText.h"
#include "metaball/model/ImplicitSurfaceMeshCreaterBase.h"

namespace sg {

void AutoUpdate::Awake() { _surface = gameObject().GetComponent<ImplicitSurfaceMeshCreaterBase>(); }

// Searches only if Awake found nothing. After a second miss the error is logged here once, and
// Update then skips its work silently.
void AutoUpdate::Start() {
  if (!_surface) _surface = gameObject().GetComponent<ImplicitSurfaceMeshCreaterBase>();
  if (!_surface)
    Debug::LogError("AutoUpdate needs an ImplicitSurfaceMeshCreaterBase on " +
                    JsonText::TextExcerpt(gameObject().name));
}

const RequiredCompanion* AutoUpdate::requiredCompanion() const {
  // Static, so the returned pointer stays valid after the call.
  static constexpr RequiredCompanion kProducer =
      RequiredCompanion::Of<ImplicitSurfaceMeshCreaterBase>("ImplicitSurfaceMeshCreaterBase");
  return &kProducer;
}

void AutoUpdate::Update() {
  if (ImplicitSurfaceMeshCreaterBase* surface = _surface.get()) surface->CreateMesh();
}

}  // namespace sg
