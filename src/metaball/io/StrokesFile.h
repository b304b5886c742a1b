#pragma once
// The strokes input of `metaball sculpt`, a JSON file: a grid surface and the brush strokes
// applied to it in order.
//   {"surface": {"center":[0,0,0], "size":[10,10,10], "gridSize":0.2, "threshold":0.15,
//                "reverse":false},
//    "strokes": [
//      {"shape":"sphere", "position":[0,0,0], "rotation":[0,0,0], "scale":[1,1,1],
//       "radius":1, "powerScale":1, "fadeRadius":0.2, "subtract":false},
//      {"shape":"box", "position":[1,0,0], "extents":[1,0.5,0.5], "subtract":true}]}
// Every key but "shape" may be left out; the values above are the defaults. "center" and
// "size" are the fixed sampling box in the surface's model space; "rotation" is Euler angles
// in degrees (z, then x, then y); "radius" belongs to spheres and "extents" (half sizes) to
// boxes, both in the brush's local space, so "scale" scales them and the soft edge alike.
// A stroke adds power with powerScale, or removes it when "subtract" is set (the scale's
// sign is then turned).
#include "engine/core/Result.h"
#include "engine/math/Vector.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

class StrokesFile {
 public:
  /// The grid the strokes are drawn into.
  struct Surface {
    Vector3 center{0.0f, 0.0f, 0.0f};
    Vector3 size{10.0f, 10.0f, 10.0f};  ///< model units, never negative
    float gridSize = 0.2f;              ///< sample spacing, model units, positive
    float threshold = 0.15f;            ///< power at which the surface lies
    bool reverse = false;               ///< build the surface facing inwards
  };
  /// One brush stroke.
  struct Stroke {
    enum class Shape { Sphere, Box };
    Shape shape = Shape::Sphere;
    Vector3 position{0.0f, 0.0f, 0.0f};  ///< brush origin, model space
    Vector3 rotation{0.0f, 0.0f, 0.0f};  ///< Euler angles, degrees
    Vector3 scale{1.0f, 1.0f, 1.0f};     ///< no component 0
    float radius = 1.0f;                 ///< sphere radius, brush-local units
    Vector3 extents{1.0f, 1.0f, 1.0f};   ///< box half sizes, brush-local units
    float powerScale = 1.0f;             ///< power added at full weight
    float fadeRadius = 0.2f;             ///< width of the soft edge, brush-local units
    bool subtract = false;               ///< remove power instead of adding it

    /// The scale the stroke applies: powerScale, with its sign turned when subtracting.
    float SignedPowerScale() const { return subtract ? -powerScale : powerScale; }
  };

  /// Largest number of grid samples a strokes file may ask for.
  static constexpr long long kMaxSampleCount = 1000000;

  /// Samples along one axis of the surface's grid: twice (the extent over the spacing,
  /// rounded up, plus one). In double, so that a huge box or a tiny spacing gives a huge count
  /// (or infinity) rather than a wrapped integer.
  static double SamplesPerAxis(float extent, float gridSize);

  /// What a strokes file holds.
  struct Contents {
    Surface surface;
    std::vector<Stroke> strokes;  ///< in the order they are applied
  };

  /// Parses the text of a strokes file; name prefixes messages. An error names the file and
  /// the item.
  static Result<Contents> Parse(std::string_view text, std::string_view name);
  /// Reads and parses a strokes file.
  static Result<Contents> Read(const std::filesystem::path& path);
};

}  // namespace sg
