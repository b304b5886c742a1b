/*
 * Maps key codes to their names and back through one table indexed by the code's number. Both
 * directions read that table, so its order has to follow the enumerators.
 */
#include "engine/input/KeyCode.h"

#include <array>

namespace sg {
namespace {

// Names in enumerator order; entry i names KeyCode(i).
constexpr std::array<std::string_view, KeyCodeCount> Names = {
    "None",
    "Space", "Return", "Escape", "Tab", "Backspace", "Delete",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};
// A forgotten name would leave the last entry empty and stop the build here; two swapped names
// would still pass.
static_assert(Names.back() == "F12", "one name per key code, in enumerator order");

}  // namespace

std::string_view KeyCodeName(KeyCode key) {
  const auto i = static_cast<std::size_t>(key);
  return i < Names.size() ? Names[i] : std::string_view();
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  // Starts at 1 so that "None" finds no key; the match is exact, so "space" fails too.
  for (std::size_t i = 1; i < Names.size(); ++i)
    if (Names[i] == name) return static_cast<KeyCode>(i);
  return std::nullopt;
}

}  // namespace sg
