/*
 * Forwards each of the four engine contact notifications to its matching event, adding this
 * receiver so that a shared handler can tell which sensor was touched.
 */
#include "game/CollisionReceiver.h"

namespace sg {

void CollisionReceiver::OnCollisionEnter(const Collision& collision) { onCollisionEnterAction.Invoke(*this, collision); }
void CollisionReceiver::OnTriggerEnter(Collider& other) { onTriggerEnterAction.Invoke(*this, other); }
void CollisionReceiver::OnCollisionExit(const Collision& collision) { onCollisionExitAction.Invoke(*this, collision); }
void CollisionReceiver::OnTriggerExit(Collider& other) { onTriggerExitAction.Invoke(*this, other); }

}  // namespace sg
