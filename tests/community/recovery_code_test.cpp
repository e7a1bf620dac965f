/*
 * Checks recovery codes from generation and typing to the account address derived from them. A
 * code has 20 symbols out of 31, shown in groups of five, and typed input is reduced to those
 * symbols before it is checked or hashed. That step lets differently written forms of one code
 * lead to the same account.
 */
#include "community/recovery_code.h"

#include <gtest/gtest.h>

#include "community/sha256.h"
#include "tests/community/scripted_random.h"

namespace trovik::community {
namespace {

struct NormaliseCase {
  const char* typed;
  const char* shown;
};

TEST(RecoveryCode, NormalisesTypedInput) {
  const NormaliseCase cases[] = {
      // Lower case raised; the space, 0, 1, O, I and l dropped, not mapped.
      {"abcde fghij01OIl", "ABCDE-FGHJ"},
      {"", ""},
      {"abcde", "ABCDE"},
      {"ABCDE-FG", "ABCDE-FG"},
      {"2345678", "23456-78"},
      // A paste with more than 20 symbols keeps the first 20.
      {"22222-33333-44444-55555-66666", "22222-33333-44444-55555"},
      {"  xyz99 ", "XYZ99"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeRecoveryCode(c.typed), c.shown) << c.typed;
}

TEST(RecoveryCode, IsValidOnlyWithTwentySymbols) {
  EXPECT_TRUE(isValidRecoveryCode("22222-33333-44444-55555"));
  // Has 22 symbols; the surplus is cut off before the count, so a longer input is accepted.
  EXPECT_TRUE(isValidRecoveryCode("2222233333444445555566"));
  EXPECT_TRUE(isValidRecoveryCode("abcde fghjk mnpqr stuvw"));
  EXPECT_FALSE(isValidRecoveryCode("22222-33333-44444-5555"));
  // The letter O is dropped rather than read as a zero, which leaves 19 symbols.
  EXPECT_FALSE(isValidRecoveryCode("22222-33333-44444-5555O"));
  EXPECT_EQ(compactRecoveryCode("abcde-FGHJK"), "ABCDEFGHJK");
}

TEST(RecoveryCode, RejectsBytesFrom248SoEverySymbolIsEquallyLikely) {
  // 248 and 255 are drawn again; 247 is the last byte used (247 mod 31 = 30, "Z").
  testing::ScriptedRandom random({248, 255, 0, 30, 31, 247, 62, 249}, 1);
  const std::string code = generateRecoveryCode(random);
  EXPECT_EQ(code, "2Z2Z2-33333-33333-33333");
  EXPECT_EQ(random.drawn(), 23u) << "20 symbols and 3 rejected bytes";
}

TEST(RecoveryCode, GeneratedCodesHaveTheGroupedShape) {
  testing::ScriptedRandom random({}, 200);
  const std::string code = generateRecoveryCode(random);
  // Twenty symbols and three dashes.
  ASSERT_EQ(code.size(), 23u);
  EXPECT_EQ(code[5], '-');
  EXPECT_EQ(code[11], '-');
  EXPECT_EQ(code[17], '-');
  EXPECT_TRUE(isValidRecoveryCode(code));
  EXPECT_EQ(normalizeRecoveryCode(code), code);
}

TEST(PseudoEmail, IsUPlus31HexDigitsOfTheSaltedCompactCode) {
  // Grouped, compact and lower-case forms of one code reach the same account.
  const std::string expected = "ubcdeb0fa6a168fcc0f2c1be349f6916@accounts.test";
  EXPECT_EQ(pseudoEmailFor("ABCDE-FGHJK-MNPQR-STUVW", "accounts.test"), expected);
  EXPECT_EQ(pseudoEmailFor("ABCDEFGHJKMNPQRSTUVW", "accounts.test"), expected);
  EXPECT_EQ(pseudoEmailFor("abcde-fghjk-mnpqr-stuvw", "accounts.test"), expected);
  // Invalid codes get a well-formed address too, so a caller has to check the code beforehand.
  for (const char* code : {"", "22222-22222-22222-22222", "ZZZZZ"}) {
    const std::string email = pseudoEmailFor(code, "d.test");
    EXPECT_EQ(email.find('@'), 32u) << code;
    EXPECT_EQ(email.substr(32), "@d.test");
  }
}

TEST(Sha256Hex, IsLowerCaseHexOfTheUtf8Bytes) {
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("°F").size(), 64u);
}

}  // namespace
}  // namespace trovik::community
