#pragma once
// The error raised when a position text of cells holds an item that cannot be read.
#include <stdexcept>
#include <string>
#include <string_view>

namespace sg {

/// A malformed item of a positions text or tree text; what() names the item and the fault.
class PositionTextError : public std::runtime_error {
 public:
  /// itemIndex is the item's place in its text, or -1 for an item read on its own.
  PositionTextError(std::string_view item, int itemIndex, std::string_view reason);

  /// The item as it stood in the text.
  const std::string& Item() const { return _item; }
  /// Index of the item in its text (from 0), or -1 for an item read on its own.
  int ItemIndex() const { return _itemIndex; }

 private:
  std::string _item;
  int _itemIndex = -1;
};

}  // namespace sg
