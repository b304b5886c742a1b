/*
 * Turns the JSON text of a strokes file into a Surface and an ordered list of Strokes, checking
 * values as it reads them. Read loads the file and hands its text to Parse, which handles the
 * surface first and then each stroke. The structs' initial values serve as fallbacks for absent
 * keys. Parse returns contents only when everything passed, so a caller never gets a partial list.
 */
#include "metaball/io/StrokesFile.h"

#include "engine/math/Matrix.h"
#include "engine/math/Rotation.h"
#include "metaball/io/InputText.h"
#include "metaball/io/JsonFields.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace sg {
namespace {

// The brush's matrix inverts to finite numbers; a stroke is tested through that inverse.
bool InvertsCleanly(const StrokesFile::Stroke& k) {
  // A determinant can vanish although no scale component is zero: 1e-20 cubed is 1e-60, which
  // underflows to 0 in float. Checking all 16 elements of the inverse catches such a result.
  const Matrix4x4 inverse = Mat::Inverse(Mat::TRS(k.position, Rot::Euler(k.rotation), k.scale));
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row)
      if (!std::isfinite(inverse[column][row])) return false;
  return true;
}

}  // namespace

// With an extent of 5 and a spacing of 0.2 the quotient is 25, so the axis gets 2 * (25 + 1) = 52
// samples. The extent is half the box size.
double StrokesFile::SamplesPerAxis(float extent, float gridSize) {
  // The quotient in float, as the grid itself divides; only the count is kept in double.
  return 2.0 * (std::ceil(static_cast<double>(extent / gridSize)) + 1.0);
}

Result<StrokesFile::Contents> StrokesFile::Parse(std::string_view text, std::string_view name) {
  const Result<nlohmann::json> parsed = JsonFields::Parse(text, name);
  if (parsed.HasError()) return Failure{parsed.GetError()};
  const nlohmann::json& root = parsed.Get();
  try {
    const JsonFields top(root, std::string(name));
    top.OnlyKeys({"surface", "strokes"});

    Surface s;
    // Without a "surface" key the defaults stand and the sample limit is not tested; they need 52
    // * 52 * 52 = 140608 samples, well below it.
    if (const auto it = root.find("surface"); it != root.end()) {
      const JsonFields f(*it, fmt::format("{}: surface", name));
      f.OnlyKeys({"center", "size", "gridSize", "threshold", "reverse"});
      s.center = f.Vec3("center", s.center);
      s.size = f.Vec3("size", s.size);
      if (s.size.x < 0.0f || s.size.y < 0.0f || s.size.z < 0.0f) f.Fail("size", "has a negative component");
      s.gridSize = f.Float("gridSize", s.gridSize);
      // The negated comparison also rejects NaN, which "gridSize <= 0" would let through. It must
      // come before the division in SamplesPerAxis.
      if (!(s.gridSize > 0.0f)) f.Fail("gridSize", fmt::format("is not positive ({})", s.gridSize));
      s.threshold = f.Float("threshold", s.threshold);
      s.reverse = f.Bool("reverse", s.reverse);
      // Guard the allocation: the grid's sample count grows with the cube of size / spacing.
      const Vector3 extents = s.size * 0.5f;
      const double samples = SamplesPerAxis(extents.x, s.gridSize) * SamplesPerAxis(extents.y, s.gridSize) *
                             SamplesPerAxis(extents.z, s.gridSize);
      // Exactly kMaxSampleCount samples are still accepted, such as 100 on each axis. Infinity
      // fails the comparison and is reported like any other count that is too large.
      if (!(samples <= static_cast<double>(kMaxSampleCount))) {
        f.Fail("gridSize", fmt::format("{} makes a grid of {:.0f} samples, more than {} (make the box smaller or "
                                       "the spacing larger)",
                                       s.gridSize, samples, kMaxSampleCount));
      }
    }

    const auto it = root.find("strokes");
    if (it == root.end() || !it->is_array()) return Failure{fmt::format("{}: needs a \"strokes\" list", name)};
    // Every element starts with the Stroke defaults, and its own fields are passed as the
    // fallbacks below. An empty list is valid and gives no strokes.
    std::vector<Stroke> list(it->size());
    for (size_t i = 0; i < list.size(); ++i) {
      const JsonFields f((*it)[i], fmt::format("{}: strokes[{}]", name, i));
      Stroke& k = list[i];
      // The shape has no default in the file and is read first, because it decides which other
      // keys are allowed: "radius" for a sphere, "extents" for a box.
      if (!f.Has("shape")) f.Fail("shape", "is missing (\"sphere\" or \"box\")");
      const std::string shape = f.String("shape", {});
      if (shape == "sphere") {
        k.shape = Stroke::Shape::Sphere;
        f.OnlyKeys({"shape", "position", "rotation", "scale", "radius", "powerScale", "fadeRadius", "subtract"});
        k.radius = f.Float("radius", k.radius);
        // Zero is accepted; only a negative radius is an error.
        if (k.radius < 0.0f) f.Fail("radius", fmt::format("is negative ({})", k.radius));
      } else if (shape == "box") {
        k.shape = Stroke::Shape::Box;
        f.OnlyKeys({"shape", "position", "rotation", "scale", "extents", "powerScale", "fadeRadius", "subtract"});
        k.extents = f.Vec3("extents", k.extents);
        if (k.extents.x < 0.0f || k.extents.y < 0.0f || k.extents.z < 0.0f) f.Fail("extents", "has a negative component");
      } else {
        f.Fail("shape", fmt::format("is \"{}\", not \"sphere\" or \"box\"", shape));
      }
      // Position, rotation and scale are all read before the checks that follow, because
      // InvertsCleanly builds one matrix from the three.
      k.position = f.Vec3("position", k.position);
      k.rotation = f.Vec3("rotation", k.rotation);
      k.scale = f.Vec3("scale", k.scale);
      // A zero scale has no inverse, and the stroke is tested in the brush's local space.
      if (k.scale.x == 0.0f || k.scale.y == 0.0f || k.scale.z == 0.0f) f.Fail("scale", "has a zero component");
      // A scale of 1e-20 on every axis is not zero, yet its matrix's determinant is: the stroke
      // would change nothing.
      if (!InvertsCleanly(k)) f.Fail("scale", "makes a brush matrix without a finite inverse (a singular brush)");
      k.powerScale = f.Float("powerScale", k.powerScale);
      k.fadeRadius = f.Float("fadeRadius", k.fadeRadius);
      k.subtract = f.Bool("subtract", k.subtract);
    }
    return Contents{s, std::move(list)};
  } catch (const JsonFields::Error& e) {
    // Errors thrown while fields are read, at any depth, end here and become a Failure, so callers
    // handle a single error path.
    return Failure{e.what()};
  }
}

Result<StrokesFile::Contents> StrokesFile::Read(const std::filesystem::path& path) {
  // A read error is passed on unchanged. Otherwise the path serves as the name that prefixes the
  // parse messages.
  const Result<std::string> text = InputText::Read(path);
  if (text.HasError()) return Failure{text.GetError()};
  return Parse(text.Get(), path.string());
}

}  // namespace sg
