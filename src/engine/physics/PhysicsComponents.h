#pragma once
// Registration of the physics component types (call once at start; see ComponentRegistry).
namespace sg {

class ComponentRegistry;

/// Registers the colliders, the rigid body, the joints and the character controller.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace sg
