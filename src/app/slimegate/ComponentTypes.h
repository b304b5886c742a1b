#pragma once
// Every component type the program knows, registered layer by layer.
namespace sg {

class ComponentRegistry;

/// Registers the component types (and their editor commands) of every layer.
void RegisterComponentTypes(ComponentRegistry& registry);

}  // namespace sg
