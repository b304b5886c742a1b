#pragma once
// Physics and rendering layers by name (32 slots) and masks of them.
#include <initializer_list>
#include <string>
#include <string_view>

namespace sg {

class LayerMask {
 public:
  /// Index of a named layer, or -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  /// Name of a layer index, or empty.
  static std::string LayerToName(int layer);
  /// Mask with the bits of the named layers; unknown names add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  /// Names a layer slot (scenes and the game define theirs at start).
  static void Define(int layer, std::string_view name);
  static constexpr int Everything = -1;
};

}  // namespace sg
