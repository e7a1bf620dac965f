/*
 * Builds update manifests as JSON text and checks which of them become an offer for a program
 * running 1.4.2. The manual offer takes its address from linux.url, while the in-place offer takes
 * url and signature from one platform's entry and has "desktop" in place of an address. A manifest
 * that cannot be used gives an empty result.
 */
#include "app/alerts/update_manifest.h"

#include <gtest/gtest.h>

namespace trovik::app {
namespace {

constexpr const char* RUNNING = "1.4.2";

std::string manifest(const std::string& version, const std::string& extra = "") {
  // In a raw string the \n stays as two characters, and the JSON parser turns it into the line
  // break that the expected notes contain.
  return R"({"version":")" + version + R"(","notes":"Faster connect.\nFixes.",)" +
         R"("pub_date":"2026-12-01T10:00:00Z",)" +
         R"("platforms":{"windows-x86_64":{"url":"https://updates.example/t.msi","signature":"c2ln"}},)" +
         R"("linux":{"url":"https://updates.example/t.flatpak"})" + extra + "}";
}

TEST(ManualOfferTest, NewerVersionOffersTheLinuxPackageWithItsNotes) {
  const auto offer = manualOffer(manifest("1.5.0"), RUNNING);
  ASSERT_TRUE(offer);
  EXPECT_EQ(*offer, (UpdateOffer{"1.5.0", "Faster connect.\nFixes.",
                                 "https://updates.example/t.flatpak", true}));
}

// 1.4.10 is newer than 1.4.2 because 10 is more than 2, although plain text order would put it
// first. A suffix does not count, so 1.4.2-hotfix equals the running version and is not offered.
TEST(ManualOfferTest, VersionsDecideNumerically) {
  EXPECT_FALSE(manualOffer(manifest("1.4.2"), RUNNING));
  EXPECT_TRUE(manualOffer(manifest("1.4.10"), RUNNING));
  EXPECT_TRUE(manualOffer(manifest("1.5.0-beta"), RUNNING));
  EXPECT_FALSE(manualOffer(manifest("1.4.2-hotfix"), RUNNING));
  EXPECT_FALSE(manualOffer(manifest("1.4.1"), RUNNING));
}

TEST(ManualOfferTest, UnusableManifestsOfferNothing) {
  for (const char* text :
       {"", "not json", "[]", R"({"notes":"x","linux":{"url":"https://a/b"}})",
        R"({"version":150,"linux":{"url":"https://a/b"}})", R"({"version":"1.5.0"})",
        R"({"version":"1.5.0","linux":"https://a/b"})", R"({"version":"1.5.0","linux":{"url":7}})"})
    EXPECT_FALSE(manualOffer(text, RUNNING)) << text;
}

// Regression: any linux.url went to the browser, plain http to any host included.
TEST(ManualOfferTest, TheDownloadAddressMustBeOneTheInPlacePathWouldTake) {
  // The version is always 1.5.0, newer than the running one, so the address alone decides.
  const auto offerFor = [](const std::string& url) {
    return manualOffer(R"({"version":"1.5.0","linux":{"url":")" + url + R"("}})", RUNNING);
  };
  // The 127.0.0.1.evil.example entry only begins like the loopback address and names another host,
  // so comparing the start of the text is not enough.
  for (const char* refused :
       {"http://updates.example/t.deb", "HTTP://updates.example/t.deb", "ftp://updates.example/t",
        "file:///tmp/t.deb", "javascript:alert(1)", "updates.example/t.deb", "",
        "http://127.0.0.1.evil.example/t.deb", " https://updates.example/t.deb"})
    EXPECT_FALSE(offerFor(refused)) << refused;
  // The scheme may be in upper case, and plain http is taken for the loopback hosts, with or
  // without a port.
  for (const char* taken : {"https://updates.example/t.deb", "HTTPS://updates.example/t.deb",
                            "http://127.0.0.1:8080/t.deb", "http://localhost/t.deb"})
    EXPECT_TRUE(offerFor(taken)) << taken;
}

TEST(ManualOfferTest, MissingNotesGiveAnEmptyChangelog) {
  const auto offer = manualOffer(R"({"version":"1.5.0","linux":{"url":"https://a/b"}})", RUNNING);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->changelog, "");
}

TEST(InPlaceOfferTest, NewerVersionOffersThePlatformPackage) {
  const auto found = inPlaceOffer(manifest("1.5.0"), WINDOWS_X86_64, RUNNING);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->offer, (UpdateOffer{"1.5.0", "Faster connect.\nFixes.", "desktop", false}));
  EXPECT_EQ(found->package, (UpdatePackage{"https://updates.example/t.msi", "c2ln", "1.5.0"}));
}

TEST(InPlaceOfferTest, MissingPlatformEntryOrEqualVersionOffersNothing) {
  EXPECT_FALSE(inPlaceOffer(manifest("1.5.0"), "darwin-aarch64", RUNNING));
  EXPECT_FALSE(inPlaceOffer(manifest("1.4.2"), WINDOWS_X86_64, RUNNING));
  // This entry is for the right platform and a newer version but has no signature, so there is no
  // offer.
  EXPECT_FALSE(inPlaceOffer(R"({"version":"1.5.0","platforms":{"windows-x86_64":{"url":"u"}}})",
                            WINDOWS_X86_64, RUNNING));
}

}  // namespace
}  // namespace trovik::app
