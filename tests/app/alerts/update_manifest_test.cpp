#include "app/alerts/update_manifest.h"

#include <gtest/gtest.h>

namespace trovik::app {
namespace {

constexpr const char* RUNNING = "1.4.2";

std::string manifest(const std::string& version, const std::string& extra = "") {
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
  EXPECT_FALSE(inPlaceOffer(R"({"version":"1.5.0","platforms":{"windows-x86_64":{"url":"u"}}})",
                            WINDOWS_X86_64, RUNNING));
}

}  // namespace
}  // namespace trovik::app
