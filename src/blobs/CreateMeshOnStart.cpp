/*
 * Looks up the surface producer on the same object at start and has it build its mesh; without
 * one, an error names the object instead.
 */
#include "blobs/CreateMeshOnStart.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/io/JsonText.h"
#include "metaball/model/ImplicitSurfaceMeshCreaterBase.h"

namespace sg {

void CreateMeshOnStart::Start() {
  if (auto* surface = gameObject().GetComponent<ImplicitSurfaceMeshCreaterBase>())
    surface->CreateMesh();
  else
    Debug::LogError("CreateMeshOnStart needs an ImplicitSurfaceMeshCreaterBase on " +
                    JsonText::TextExcerpt(gameObject().name));
}

}  // namespace sg
