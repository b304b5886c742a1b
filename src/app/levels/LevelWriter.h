#pragma once
// Turns a level design into the text of its scene file and of its hit effect template.
#include "app/levels/LevelDesigns.h"

#include <string>

namespace sg {

/// The scene file of the level ("GameScene_N").
std::string WriteLevel(const LevelDesign& level);
/// The object template of the level's hit effect ("GateHit_N"): a burst in the gate colour
/// and a low thud.
std::string WriteHitEffect(const LevelDesign& level);

}  // namespace sg
