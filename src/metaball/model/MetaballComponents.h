#pragma once
// Registers the metaball toolkit's component types and their editor commands.
namespace sg {

class ComponentRegistry;

/// Adds the seeds, nodes, UV guide, AutoUpdate, grid surfaces and brushes, with the commands
/// "CreateMesh" (seeds), "Rebuild", "ClearHistory", "Undo", "Redo" (incremental modelling)
/// and "Draw" (brushes).
void RegisterMetaballComponents(ComponentRegistry& registry);

}  // namespace sg
