/*
 * Checks how raw bytes from the rig become text. The bytes are decoded as UTF-8 with U+FFFD for
 * bad input, then invisible characters are removed, then the ends are trimmed; firmwareText adds
 * that an empty result means no text at all.
 */
#include "rig/rig_text.h"

#include <gtest/gtest.h>

#include "rig/firmware_date.h"
#include "tests/support/hex.h"

namespace trovik::rig {
namespace {

using trovik::testing::hexBytes;

TEST(RigText, CleansDecodesAndTrims) {
  struct Case {
    const char* what;
    const char* hex;
    std::string expected;
  };
  // Trimming has to come last: in "01 20 41 20 01" the spaces reach the ends only once the
  // controls are gone. A cut-off but valid start such as E2 82 gives one U+FFFD, while ED A0 80
  // gives three because ED cannot be followed by A0.
  const Case cases[] = {
      {"plain ASCII", "53 57 32 2D 32 36 31 32 30 32", "SW2-261202"},
      {"nothing", "", ""},
      {"invalid byte becomes U+FFFD", "41 FF 42",
       "A\xEF\xBF\xBD"
       "B"},
      {"truncated sequence at the end", "41 E2 82", "A\xEF\xBF\xBD"},
      {"overlong form", "C0 AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"encoded surrogate is not passed through", "41 ED A0 80",
       "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"controls removed", "00 41 07 42 7F 43 C2 85 44", "ABCD"},
      {"format characters removed", "EF BB BF 41 E2 80 8B 42 C2 AD 43", "ABC"},
      {"private use removed", "41 EE 80 80 42", "AB"},
      {"unassigned removed", "41 CD B8 42", "AB"},
      {"trailing NULs and line end", "53 4E 31 0D 0A 00 00", "SN1"},
      {"spaces trimmed, inner space kept", "20 20 41 20 42 20", "A B"},
      {"Unicode spaces trimmed", "C2 A0 E3 80 80 41 E3 80 80", "A"},
      {"space exposed by a removed control", "01 20 41 20 01", "A"},
      {"only spaces and controls", "20 00 09 20", ""},
      {"letters and symbols kept", "5A C3 BC 72 F0 9F 98 80", "Z\xC3\xBCr\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cleanRigText(hexBytes(c.hex)), c.expected) << c.what;
  }
}

TEST(RigText, FirmwareTextIsNoneWhenNothingIsLeft) {
  EXPECT_EQ(firmwareText(hexBytes("")), std::nullopt);
  EXPECT_EQ(firmwareText(hexBytes("00 20 0A")), std::nullopt);
  // The leading space and the final NUL go, and firmwareDate can then read the date from what
  // remains.
  const auto text = firmwareText(hexBytes("20 53 57 32 2D 32 36 31 32 30 32 2D 41 00"));
  EXPECT_EQ(text, "SW2-261202-A");
  EXPECT_EQ(firmwareDate(text), 261202);
}

}  // namespace
}  // namespace trovik::rig
