#pragma once
// Registers the sculpting samples' component types.
namespace sg {

class ComponentRegistry;

/// Adds the first-person controllers, the dungeons, the weapons, the hit effect remover and
/// the camera and motion components, the undo and redo keys of a sculpt and the key hint.
void RegisterSampleComponents(ComponentRegistry& registry);

}  // namespace sg
