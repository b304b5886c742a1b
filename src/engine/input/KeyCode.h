#pragma once
// Keys of the keyboard the engine knows, by their layout-independent position names.
#include <cstdint>
#include <optional>
#include <string_view>

namespace sg {

enum class KeyCode : std::uint8_t {
  None,
  Space, Return, Escape, Tab, Backspace, Delete,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count  ///< number of codes, not a key
};

inline constexpr int KeyCodeCount = static_cast<int>(KeyCode::Count);

/// The enumerator's name ("Space", "LeftShift", "A", "F1"); empty for Count.
std::string_view KeyCodeName(KeyCode key);
/// The key with that exact name, or nullopt ("None" and "Count" are not keys).
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

}  // namespace sg
