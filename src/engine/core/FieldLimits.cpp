/*
 * Tests a component's field value against a closed range and words the refusal, so that a caller
 * can stop before doing work sized by it.
 */
#include "engine/core/FieldLimits.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/io/JsonText.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace sg {
namespace {

// Whole numbers as integers, others in the shortest form of the float fields they come from
// (0.001, not 0.0010000000474974513).
std::string Number(double x) {
  // The 1e15 bound keeps the cast to long long in range: 4096.0 prints as 4096, while NaN and
  // infinities go to the float form below.
  if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15)
    return fmt::format("{}", static_cast<long long>(x));
  return fmt::format("{}", static_cast<float>(x));
}

}  // namespace

bool FieldWithin(const Component& component, std::string_view field, double value, double lo, double hi,
                 std::string_view consequence) {
  // NaN fails both comparisons, so it is refused too.
  if (value >= lo && value <= hi) return true;
  Debug::LogErrorOnce(fmt::format("{} on {}: {} {} is outside {} to {}; {}", component.TypeName(),
                                  JsonText::TextExcerpt(component.gameObject().name), field, Number(value), Number(lo),
                                  Number(hi), consequence));
  return false;
}

}  // namespace sg
