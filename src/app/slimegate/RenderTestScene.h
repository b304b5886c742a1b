#pragma once
// A built-in scene for looking at the renderer: a lit red cube and a green sphere on a
// plane, a light, and a camera that orbits with the mouse.
#include <optional>
#include <string>

namespace sg {

class Scene;
class World;

inline constexpr const char* kRenderTestSceneName = "RenderTest";
std::optional<std::string> BuildRenderTestScene(World& world, Scene& scene);

}  // namespace sg
