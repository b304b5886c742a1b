/*
 * Checks enum names in both directions, partly at compile time through static_assert and partly at
 * run time. The EnumNames specialization for Mode supplies the type name and member table, and
 * Default repeats the value of Off to show how a shared value reads.
 */
#include "engine/core/EnumNames.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sg {
namespace {

enum class Mode { Off = 0, On = 1, Auto = 4, Default = 0 };

}  // namespace

// A specialization cannot be declared inside the unnamed namespace, so that namespace closes here
// and reopens below.
template <>
struct EnumNames<Mode> {
  static constexpr std::string_view typeName = "sg::Mode";
  static constexpr EnumMember<Mode> members[] = {
      {Mode::Off, "Off"}, {Mode::On, "On"}, {Mode::Auto, "Auto"}, {Mode::Default, "Default"}};
};

namespace {

static_assert(NamedEnum<Mode>);
static_assert(!NamedEnum<int>);
static_assert(EnumFromName<Mode>("Auto") == Mode::Auto);
static_assert(!EnumFromName<Mode>("auto"));

TEST(EnumNames, NamesAndMembersBothWays) {
  EXPECT_EQ(EnumTypeName<Mode>(), "sg::Mode");
  EXPECT_EQ(EnumToName(Mode::On), "On");
  EXPECT_EQ(EnumToName(Mode::Default), "Off") << "members sharing a value read as the first";
  EXPECT_EQ(EnumToName(static_cast<Mode>(7)), "");
  EXPECT_EQ(EnumFromName<Mode>("Default"), Mode::Off);
  EXPECT_EQ(ParseEnum<Mode>("On"), Mode::On);
  EXPECT_THROW(ParseEnum<Mode>("Of"), std::invalid_argument);
}

}  // namespace
}  // namespace sg
