/*
 * Builds the message first, then copies the item, so the error outlives the parsed text. Index 2
 * gives "malformed position item at index 2", while -1 leaves the index out.
 */
#include "metaball/cells/PositionTextError.h"

#include "engine/io/JsonText.h"

namespace sg {

namespace {

std::string Describe(std::string_view item, int itemIndex, std::string_view reason) {
  std::string text = "malformed position item";
  if (itemIndex >= 0) text += " at index " + std::to_string(itemIndex);
  text += ' ';
  text += JsonText::TextExcerpt(item);
  text += ": ";
  text += reason;
  return text;
}

}  // namespace

PositionTextError::PositionTextError(std::string_view item, int itemIndex, std::string_view reason)
    : std::runtime_error(Describe(item, itemIndex, reason)), _item(item), _itemIndex(itemIndex) {}

}  // namespace sg
