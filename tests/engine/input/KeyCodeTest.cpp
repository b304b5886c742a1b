/*
 * Checks that key names and key codes convert both ways without loss.
 */
#include "engine/input/KeyCode.h"

#include <gtest/gtest.h>

namespace sg {
namespace {

TEST(KeyCode, EveryKeyRoundTripsThroughItsName) {
  // Value 0 is left out, as "None" must not parse as a key.
  for (int k = 1; k < KeyCodeCount; ++k) {
    const KeyCode key = static_cast<KeyCode>(k);
    SCOPED_TRACE(KeyCodeName(key));
    EXPECT_EQ(KeyCodeFromName(KeyCodeName(key)), key);
  }
  EXPECT_EQ(KeyCodeName(KeyCode::LeftShift), "LeftShift");
  EXPECT_EQ(KeyCodeName(KeyCode::F4), "F4");
  // Matching is case-sensitive and takes whole names.
  for (const char* notAKey : {"None", "Count", "", "space", "Shift"})
    EXPECT_FALSE(KeyCodeFromName(notAKey)) << notAKey;
}

}  // namespace
}  // namespace sg
