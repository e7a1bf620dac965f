/*
 * Checks in one table that the UUID parser turns the accepted spellings into one lower-case,
 * hyphenated form, and that it names the reason when it refuses a text.
 */
#include "host/ble/uuid_text.h"

#include <gtest/gtest.h>

namespace trovik::ble {
namespace {

TEST(ParseUuid, AcceptsTheUsualFormsAndSaysWhatIsWrongWithOthers) {
  const std::string fee7 = "0000fee7-0000-1000-8000-00805f9b34fb";
  struct Case {
    std::string text;
    std::string result;  // the UUID, or the start of the reason
    bool ok;
  };
  // Groups count from 0. A plus sign in place of the last hyphen is reported as a wrong length of
  // group 3, not as a bad character.
  const Case cases[] = {
      {fee7, fee7, true},
      {"  0000FEE7-0000-1000-8000-00805F9B34FB\n", fee7, true},
      {"0000fee700001000800000805f9b34fb", fee7, true},
      {"{0000fee7-0000-1000-8000-00805f9b34fb}", fee7, true},
      {"urn:uuid:0000fee7-0000-1000-8000-00805f9b34fb", fee7, true},
      {"fee7", "invalid length", false},
      {"", "invalid length", false},
      {"0000fee7-0000-1000-8000-00805f9b34fg", "invalid character", false},
      {"0000fee70-000-1000-8000-00805f9b34fb", "invalid group length in group 0", false},
      {"0000fee7-0000-1000-8000+00805f9b34fb", "invalid group length in group 3", false},
  };
  for (const Case& c : cases) {
    auto r = parseUuid(c.text);
    // Stops here on a mismatch, because the lines below read the value or the error according to
    // c.ok.
    ASSERT_EQ(r.ok(), c.ok) << c.text;
    if (c.ok)
      EXPECT_EQ(*r, c.result);
    else
      EXPECT_EQ(r.error().rfind(c.result, 0), 0u) << c.text << " -> " << r.error();
  }
}

}  // namespace
}  // namespace trovik::ble
