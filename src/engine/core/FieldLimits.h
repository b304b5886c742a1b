#pragma once
// Bounds on the field values that set how much work or memory a component takes (particle
// capacities, mesh resolutions, sphere counts). A value outside its documented range is
// refused before anything is counted or allocated, with one error line that names the
// component, its object and the field; the same refusal is said once per engine context, so
// an effect cloned on every hit does not repeat it.
#include <string_view>

namespace sg {

class Component;

/// True when lo <= value <= hi (NaN is outside). Otherwise logs, once,
/// "Type on 'object': field value is outside lo to hi; consequence" and returns false.
bool FieldWithin(const Component& component, std::string_view field, double value, double lo, double hi,
                 std::string_view consequence);

}  // namespace sg
