#pragma once
// A contact sensor: passes the engine's contact notifications of its object's collider to
// whoever subscribed, with itself as the first argument, so that several sensors can share
// one handler.
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"

namespace sg {

class Collider;
struct Collision;

class CollisionReceiver final : public Component {
 public:
  using CollisionAction = Delegate<CollisionReceiver&, const Collision&>;
  using TriggerAction = Delegate<CollisionReceiver&, Collider&>;

  Event<CollisionReceiver&, const Collision&> onCollisionEnterAction;  ///< a solid contact begins
  Event<CollisionReceiver&, Collider&> onTriggerEnterAction;           ///< a trigger overlap begins
  Event<CollisionReceiver&, const Collision&> onCollisionExitAction;   ///< a solid contact ends
  Event<CollisionReceiver&, Collider&> onTriggerExitAction;            ///< a trigger overlap ends

  /// Subscribe (append) or unsubscribe (remove the most recently added occurrence).
  void AddOnCollisionEnterAction(const CollisionAction& action) { onCollisionEnterAction.Add(action); }
  void RemoveOnCollisionEnterAction(const CollisionAction& action) { onCollisionEnterAction.Remove(action); }
  void AddOnTriggerEnterAction(const TriggerAction& action) { onTriggerEnterAction.Add(action); }
  void RemoveOnTriggerEnterAction(const TriggerAction& action) { onTriggerEnterAction.Remove(action); }
  void AddOnCollisionExitAction(const CollisionAction& action) { onCollisionExitAction.Add(action); }
  void RemoveOnCollisionExitAction(const CollisionAction& action) { onCollisionExitAction.Remove(action); }
  void AddOnTriggerExitAction(const TriggerAction& action) { onTriggerExitAction.Add(action); }
  void RemoveOnTriggerExitAction(const TriggerAction& action) { onTriggerExitAction.Remove(action); }

  /// Each notification calls its event's subscribers in order, with this receiver first.
  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider& other) override;
  void OnCollisionExit(const Collision& collision) override;
  void OnTriggerExit(Collider& other) override;
  std::string TypeName() const override { return "CollisionReceiver"; }
};

}  // namespace sg
