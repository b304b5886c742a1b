#pragma once
// The text form of cell positions shared by clusters and cell trees: items "(x, y, z)" with
// three decimals, joined by ";". Numbers are written and read with a point as decimal
// separator whatever the process locale (std::to_chars / std::from_chars).
#include "engine/math/Vector.h"

#include <string>
#include <string_view>
#include <vector>

namespace sg::PositionText {

/// Appends the item "(x, y, z)" of position, each component in fixed point with three decimals.
void AppendItem(std::string& out, const Vector3& position);

/// Reads one item: the text between its first "(" (or its start) and its first ")", split at
/// ","; the first three pieces give x, y and z, missing ones stay 0, later ones are ignored.
/// Raises PositionTextError (carrying itemIndex) for a missing ")", a ")" before the "(",
/// or a piece that is not a number.
Vector3 ParseItem(std::string_view item, int itemIndex = -1);

/// Reads every item of a text split at ";" (an empty stretch is an item, and malformed).
/// Reads the whole text before returning, so a caller can apply it all or nothing.
std::vector<Vector3> ParseItems(std::string_view text);

}  // namespace sg::PositionText
