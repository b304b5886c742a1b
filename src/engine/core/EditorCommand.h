#pragma once
// Editor commands by text: "OBJECT/COMMAND" runs the named command that a component of the
// object offers (ComponentRegistry::AddCommand). OBJECT is an object name, or a path of
// names from a root object ("Blob/Root/Node").
#include <string_view>

#include "engine/core/Result.h"

namespace sg {

class World;

/// Runs the command on the first component of the object that offers it; an error (unknown
/// object or command, malformed text) when it cannot.
Result<void> RunEditorCommand(World& world, std::string_view objectAndCommand);

}  // namespace sg
