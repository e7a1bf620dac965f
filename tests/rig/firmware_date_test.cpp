/*
 * Checks that a firmware date is read as a number from the text after the first hyphen, and that
 * the quick adjust feature depends on it. Unreadable text gives no date rather than an error.
 */
#include "rig/firmware_date.h"

#include <gtest/gtest.h>

namespace trovik::rig {
namespace {

// Leading zeros do not count, so 000001 gives 1. A doubled hyphen leaves the second field empty,
// hence no date.
TEST(FirmwareDate, ReadsSixDigitsOfTheSecondField) {
  struct Case {
    std::optional<std::string_view> text;
    std::optional<int> date;
  };
  const Case cases[] = {
      {"SW2-261202-A", 261202},
      {"SW2-261202", 261202},
      {"SW2-2612029999-x", 261202},  // whatever follows the six digits
      {"SW2-261202x", 261202},
      {"SW2-260929", 260929},
      {"-000001", 1},
      {"SW2-26120-1", std::nullopt},  // fewer than six digits
      {"SW2-A61202", std::nullopt},
      {"SW2", std::nullopt},  // no hyphen
      {"SW2--261202", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firmwareDate(c.text), c.date) << (c.text ? *c.text : "<none>");
  }
}

// The limit is inclusive, and an unknown date means the feature is absent.
TEST(FirmwareDate, QuickAdjustFromItsDateOn) {
  EXPECT_FALSE(hasQuickAdjust(std::nullopt));
  EXPECT_FALSE(hasQuickAdjust(261201));
  EXPECT_TRUE(hasQuickAdjust(261202));
  EXPECT_TRUE(hasQuickAdjust(991231));
}

}  // namespace
}  // namespace trovik::rig
