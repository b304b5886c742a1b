/*
 * Forwards a component's enable changes and routine calls to the current world; without one, the
 * flag still changes but nothing is notified or started. transform() needs an attached component.
 */
#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace sg {

Component::~Component() = default;

Transform& Component::transform() const { return _owner->transform(); }

bool Component::isActiveAndEnabled() const { return _enabled && _owner != nullptr && _owner->activeInHierarchy(); }

void Component::enabled(bool on) {
  if (_enabled == on) return;
  // Set before the notification, so that the world sees the new state.
  _enabled = on;
  if (World* w = World::current()) w->OnActivationChanged(*_owner);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  World* w = World::current();
  if (w == nullptr || !IsAlive()) return {};
  return w->routines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) {
  if (World* w = World::current()) w->routines().Stop(handle);
}

void Component::StopAllRoutines() {
  if (World* w = World::current()) w->routines().StopAllOwnedBy(this);
}

}  // namespace sg
