/*
 * Checks the parsing of minisign keys and signatures, and the verification of packages, against
 * material made by the minisign program itself. The parameterized tests run once for each
 * signature form. Their check() helper chains both parsers and the verifier and passes on the
 * first error, so the expected text shows which stage refused. A separate test feeds the parsers
 * unusable text.
 */
#include "host/update/minisign.h"

#include <gtest/gtest.h>

#include "tests/host_update/minisign_tool.h"

namespace trovik::host::update {
namespace {

using Form = testing::MinisignTool::Form;

// The span only points into `data`, so the byte array must outlive it and stay unchanged.
std::span<const std::uint8_t> bytesOf(const QByteArray& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.constData()),
          static_cast<std::size_t>(data.size())};
}

class MinisignTest : public ::testing::TestWithParam<Form> {
 protected:
  testing::MinisignTool tool;
  // Its initializer calls `tool`, which therefore has to be declared first.
  testing::MinisignTool::KeyPair maker = tool.generate(QStringLiteral("maker"));
  QByteArray package = QByteArray("MZ installer bytes\n").repeated(1000);

  Result<void> check(const std::string& keyText, const std::string& signatureText,
                     const QByteArray& data) {
    const auto key = parseMinisignKey(keyText);
    if (!key) return fail(key.error());
    const auto sig = parseMinisignSignature(signatureText);
    if (!sig) return fail(sig.error());
    return verifyMinisign(*key, *sig, bytesOf(data));
  }
};

TEST_P(MinisignTest, AcceptsTheSignedPackageInEveryKeyAndSignatureForm) {
  const std::string sig = tool.sign(maker, package, GetParam());
  const std::string sigBase64 = QByteArray::fromStdString(sig).toBase64().toStdString();
  // Drops everything up to the first line break, which leaves the key line without the comment
  // above it.
  const std::string keyLine = maker.pubText().substr(maker.pubText().find('\n') + 1);
  // Three key forms times two signature forms give six combinations for each parameter.
  for (const auto& key : {maker.pubText(), maker.pubBase64(), keyLine})
    for (const auto& s : {sig, sigBase64}) EXPECT_TRUE(check(key, s, package)) << key << "\n" << s;
}

TEST_P(MinisignTest, RefusesATamperedPackage) {
  const std::string sig = tool.sign(maker, package, GetParam());
  QByteArray tampered = package;
  // The text repeats every 19 bytes, so index 100 is offset 5 of the sixth copy, an 's'. The
  // length stays the same and only the content differs.
  tampered[100] = 'X';
  const auto r = check(maker.pubText(), sig, tampered);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "signature does not match the package");
}

TEST_P(MinisignTest, RefusesAPackageSignedByAnotherKey) {
  const auto other = tool.generate(QStringLiteral("other"));
  const auto r = check(maker.pubText(), tool.sign(other, package, GetParam()), package);
  ASSERT_FALSE(r);
  // The key ids differ, which gives a more exact message than a failed signature check would.
  EXPECT_EQ(r.error(), "signed with another key");
}

TEST_P(MinisignTest, RefusesAnAlteredTrustedComment) {
  std::string sig = tool.sign(maker, package, GetParam(), QStringLiteral("version 1.5.0"));
  // Swaps 13 characters for 13 others in the comment alone. The package signature still holds, so
  // the refusal must come from the second signature, which covers the comment.
  sig.replace(sig.find("version 1.5.0"), 13, "version 9.9.9");
  const auto r = check(maker.pubText(), sig, package);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "trusted comment signature does not match");
}

// Another key's signature with this key's id written in: the signature itself must fail.
TEST_P(MinisignTest, RefusesAForeignSignatureCarryingOurKeyId) {
  const auto other = tool.generate(QStringLiteral("other"));
  auto forged = parseMinisignSignature(tool.sign(other, package, GetParam()));
  const auto key = parseMinisignKey(maker.pubText());
  ASSERT_TRUE(forged && key);
  forged->keyId = key->keyId;
  const auto r = verifyMinisign(*key, *forged, bytesOf(package));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "signature does not match the package");
}

// The last argument names the variants, giving tests such as
// BothForms/MinisignTest.RefusesATamperedPackage/Legacy.
INSTANTIATE_TEST_SUITE_P(BothForms, MinisignTest, ::testing::Values(Form::Prehashed, Form::Legacy),
                         [](const auto& info) {
                           return info.param == Form::Prehashed ? "Prehashed" : "Legacy";
                         });

TEST(MinisignParseTest, UnreadableKeysAndSignaturesAreRefused) {
  // The third text has the right line layout, but its four base64 characters carry just three
  // bytes, too few for a key.
  for (const char* text : {"", "not a key", "untrusted comment: x\nAAAA", "RWQ="})
    EXPECT_FALSE(parseMinisignKey(text)) << text;
  for (const char* text :
       {"", "untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA", "c2lnbmF0dXJl"})
    EXPECT_FALSE(parseMinisignSignature(text)) << text;
}

}  // namespace
}  // namespace trovik::host::update
