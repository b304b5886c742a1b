#pragma once
// Editor commands by text: "OBJECT/COMMAND" runs the named command that a component of the
// object offers (ComponentRegistry::AddCommand). OBJECT is an object name, or a path of
// names from a root object ("Blob/Root/Node").
#include <optional>
#include <string>
#include <string_view>

namespace sg {

class World;

/// Runs the command on the first component of the object that offers it; returns an error
/// message (unknown object or command, malformed text), or none once it ran.
std::optional<std::string> RunEditorCommand(World& world, std::string_view objectAndCommand);

}  // namespace sg
