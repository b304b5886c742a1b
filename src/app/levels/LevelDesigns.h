#pragma once
// The two levels of the gate run as data: the target shape of every gate, its margin and
// the spacing. Level 1 teaches (rest shape first, generous margins, one new shape at a
// time, every shape at full deflection); level 2 mixes the shapes and brings in partial
// deflections, with narrower margins and quicker changes.
#include "engine/math/Geometry.h"

#include <vector>

namespace sg {

struct GateDesign {
  float deformation = 0.0f;  ///< v, 0..1
  float angle = 0.0f;        ///< joystick direction, degrees (90: up, 180: left)
};

struct LevelDesign {
  int number = 1;
  float margin = 0.3f;       ///< world units around the slime's figure in every opening
  float firstGateZ = 16.0f;  ///< the slime starts at z 0
  float spacing = 14.0f;     ///< z from one gate to the next
  Color gateColor;
  Color skyColor;      ///< zenith
  Color horizonColor;  ///< horizon and fog
  Color groundColor;
  Color hitColor;  ///< the burst at a hit: stands out against the gates and the sky
  std::vector<GateDesign> gates;
};

const std::vector<LevelDesign>& LevelDesigns();

}  // namespace sg
