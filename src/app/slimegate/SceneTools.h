#pragma once
// Scene file tools of the executable: the round-trip check of every listed scene, saving
// the active scene, and running editor commands.
#include <string>
#include <vector>

namespace sg {

class AssetLoader;
class World;

/// Loads, saves, reloads and saves again every scene of the build list, then builds it as the
/// game does and runs its first frame headless; prints one line per scene ("ok NAME", or
/// "FAILED NAME: " and the first error) and returns the exit code (0 when all pass).
int CheckScenes(World& world, const AssetLoader& assets);
/// Writes the active scene to path; false with an error line when it cannot.
bool SaveActiveScene(World& world, const std::string& path);
/// Runs the editor commands in order; stops at the first failure (an error line) and returns false.
bool RunEditorCommands(World& world, const std::vector<std::string>& commands);

}  // namespace sg
