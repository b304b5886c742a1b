#pragma once
// The one strict reader for every JSON file the programs read, and short excerpts of values
// for error messages. Strict: nesting is bounded (so that nothing later recurses without
// limit), a key twice in one object and anything after the document are errors, and a number
// beyond the double range names where it stands instead of aborting.
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace sg::JsonText {

/// Deepest nesting of arrays and objects a file may hold.
inline constexpr int kMaxDepth = 64;

/// The document in text, or the reason it is refused ("not valid JSON (...)", "nesting deeper
/// than 64 levels at objects[3].position", "duplicate key \"id\" at objects[0]", ...).
template <class JsonType>
Result<JsonType> Parse(std::string_view text);

/// The value's JSON text cut to at most 40 characters ("[1,2,[3,4,..."), for messages.
template <class JsonType>
std::string Excerpt(const JsonType& value);

/// A piece of raw text as a JSON string ("\"a\\nb\""), cut as Excerpt cuts: quoted input stays one
/// short line whatever bytes it holds.
std::string TextExcerpt(std::string_view text);

}  // namespace sg::JsonText
