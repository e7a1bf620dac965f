#include "rig/base64url.h"

#include <gtest/gtest.h>

namespace trovik::rig {
namespace {

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

TEST(Base64Url, EncodesWithoutPaddingInTheUrlAlphabet) {
  const std::pair<Bytes, std::string> cases[] = {
      {bytesOf(""), ""},
      {bytesOf("f"), "Zg"},
      {bytesOf("fo"), "Zm8"},
      {bytesOf("foo"), "Zm9v"},
      {bytesOf("foob"), "Zm9vYg"},
      {bytesOf("fooba"), "Zm9vYmE"},
      {bytesOf("foobar"), "Zm9vYmFy"},
      {Bytes{0xfb, 0xff}, "-_8"},
      {Bytes{0xff, 0xff, 0xff}, "____"},
      {Bytes{0x00}, "AA"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64UrlEncode(bytes), text);
    EXPECT_EQ(base64UrlDecode(text), bytes) << text;
  }
}

TEST(Base64Url, LengthRuleAndRoundTripForEveryLength) {
  for (std::size_t n = 0; n <= 48; ++n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + n * 11);
    const std::string text = base64UrlEncode(bytes);
    const std::size_t extra = n % 3 == 1 ? 2 : n % 3 == 2 ? 3 : 0;
    EXPECT_EQ(text.size(), 4 * (n / 3) + extra) << n;
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    EXPECT_EQ(base64UrlDecode(text), bytes) << n;
  }
}

// Pasted text is never refused: foreign characters count as 0 and a short last group still
// gives its first byte.
TEST(Base64Url, DecodesLeniently) {
  const std::pair<std::string, Bytes> cases[] = {
      {"Zg==", {0x66, 0x00, 0x00}},
      {"Z", {0x64}},
      {"Zg", {0x66}},
      {"Zm8", {0x66, 0x6f}},
      {"Z!8", {0x64, 0x0f}},
      {"Zm9v+/8=", {0x66, 0x6f, 0x6f, 0x00, 0x0f, 0x00}},
      {"\xc3\xa9", {0x00}},
      {std::string("Z\0g", 3), {0x64, 0x08}},
      {"Zm9vYmFyZ", {0x66, 0x6f, 0x6f, 0x62, 0x61, 0x72, 0x64}},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(base64UrlDecode(text), bytes) << text;
}

// Pasted text is grouped by characters, not by the bytes of their UTF-8 form: a character
// outside ASCII is one character worth 0, and so is every byte of malformed UTF-8.
TEST(Base64Url, GroupsCodePointsOfPastedText) {
  const std::pair<std::string, Bytes> cases[] = {
      {"\xc3\xa9"
       "AAA",
       {0x00, 0x00, 0x00}},                        // é: two bytes, one character
      {"Zm9v\xc3\xa9", {0x66, 0x6f, 0x6f, 0x00}},  // é alone in the last group
      {"Z\xe2\x82\xac"
       "8",
       {0x64, 0x0f}},  // €: three bytes
      {"\xf0\x9f\x98\x80"
       "AAAZg",
       {0x00, 0x00, 0x00, 0x66}},  // emoji: four bytes
      {"Zm\xc3"
       "8",
       {0x66, 0x60, 0x3c}},  // cut-off sequence: each byte
      {"\xa9\xa9"
       "AA",
       {0x00, 0x00, 0x00}},  // stray continuation bytes
      {"\xc0\xaf"
       "AA",
       {0x00, 0x00, 0x00}},  // overlong "/": two characters
      {"\xed\xa0\x80"
       "A",
       {0x00, 0x00, 0x00}},  // surrogate: three characters
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(base64UrlDecode(text), bytes) << text;
}

}  // namespace
}  // namespace trovik::rig
