/*
 * Polls for the frame in which R goes down, then tries each blob type independently, so absent
 * ones are skipped and several on one object all reset.
 */
#include "blobs/BlobResetKey.h"

#include "blobs/Metaball.h"
#include "blobs/Metaball_old.h"
#include "blobs/Slime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"

namespace sg {

void BlobResetKey::Update() {
  if (!Input::GetKeyDown(KeyCode::R)) return;
  if (Slime* s = gameObject().GetComponent<Slime>()) s->ResetShape();
  if (Metaball* m = gameObject().GetComponent<Metaball>()) m->ResetShape();
  if (Metaball_old* m = gameObject().GetComponent<Metaball_old>()) m->ResetShape();
}

}  // namespace sg
