#pragma once
// Names of enumeration members, for texts that name a member (scene files, parsed settings).
// An enumeration gets a name table by specialising EnumNames next to its declaration:
//
//   template <>
//   struct EnumNames<Brush::Shape> {
//     static constexpr std::string_view typeName = "sg::Brush::Shape";
//     static constexpr EnumMember<Brush::Shape> members[] = {
//         {Brush::Shape::Sphere, "Sphere"}, {Brush::Shape::Box, "Box"}};
//   };
#include <concepts>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace sg {

/// One member of an enumeration and its name.
template <class T>
struct EnumMember {
  T value;
  std::string_view name;
};

/// Name table of the enumeration T; specialise it with `typeName` (the fully qualified type
/// name) and `members` (an array of EnumMember<T>, in declaration order).
template <class T>
struct EnumNames;

/// An enumeration that has a name table.
template <class T>
concept NamedEnum = std::is_enum_v<T> && requires {
  { EnumNames<T>::typeName } -> std::convertible_to<std::string_view>;
  { EnumNames<T>::members[0].name } -> std::convertible_to<std::string_view>;
};

/// Fully qualified name of T, as its table gives it.
template <NamedEnum T>
constexpr std::string_view EnumTypeName() {
  return EnumNames<T>::typeName;
}

/// The member named exactly name (case and blanks count), or none.
template <NamedEnum T>
constexpr std::optional<T> EnumFromName(std::string_view name) {
  for (const auto& m : EnumNames<T>::members)
    if (m.name == name) return m.value;
  return std::nullopt;
}

/// Name of the member with this value; empty when the value is no member (the first name
/// wins for members that share a value).
template <NamedEnum T>
constexpr std::string_view EnumToName(T value) {
  for (const auto& m : EnumNames<T>::members)
    if (m.value == value) return m.name;
  return {};
}

/// The member named exactly name; raises std::invalid_argument when no member has that name.
template <NamedEnum T>
T ParseEnum(std::string_view name) {
  if (std::optional<T> value = EnumFromName<T>(name)) return *value;
  throw std::invalid_argument("Requested name '" + std::string(name) + "' names no member of " +
                              std::string(EnumTypeName<T>()) + ".");
}

}  // namespace sg
