#pragma once
// Registration of the engine core's component types (call once at start; see ComponentRegistry).
namespace sg {

class ComponentRegistry;

/// Registers Marker.
void RegisterEngineCoreComponents(ComponentRegistry& registry);

}  // namespace sg
