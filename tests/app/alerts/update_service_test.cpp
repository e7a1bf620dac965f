/*
 * Drives UpdateService through a scripted channel and runs its tasks to the end on a virtual
 * clock. On the in-place path checkForUpdate keeps the package it found, and installUpdate hands
 * it to the channel, reports progress and restarts the program after success. On the manual path
 * there is only an address to offer, so installUpdate fails as it does when no check was made.
 */
#include "app/alerts/update_service.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

using testing::runToCompletion;

constexpr const char* MANIFEST =
    R"({"version":"1.5.0","notes":"n","platforms":{"windows-x86_64":)"
    R"({"url":"https://u/p.msi","signature":"sig"}},"linux":{"url":"https://u/p.flatpak"}})";

// Answers the manifest as told and plays the download events the test lines up.
class FakeChannel final : public UpdateChannel {
 public:
  Task<Result<std::string>> fetchManifest() override {
    ++fetches;
    co_return manifest;
  }
  int fetches = 0;
  Task<Result<void>> installPackage(UpdatePackage package, DownloadListener progress) override {
    // The package is recorded before the result is chosen, so failed attempts are counted in
    // installed too.
    installed.push_back(package);
    for (const auto& e : events) progress(e);
    // Results are used up from the front, and once the queue is empty an install succeeds. The
    // front is copied first because pop_front destroys it.
    if (!installResults.empty()) {
      auto r = installResults.front();
      installResults.pop_front();
      co_return r;
    }
    co_return Result<void>{};
  }

  Result<std::string> manifest = std::string(MANIFEST);
  std::vector<DownloadEvent> events;
  std::deque<Result<void>> installResults;
  std::vector<UpdatePackage> installed;
};

struct UpdateServiceFixture {
  explicit UpdateServiceFixture(UpdatePath path)
      : service(
            channel, {path, "windows-x86_64", "1.4.2"}, [this] { ++restarts; }, log) {}
  // The service is built from the channel and the log and its restart callback counts in restarts,
  // so these are declared before it.
  VirtualClock clock;
  FakeChannel channel;
  testing::RecordingLogger log;
  int restarts = 0;
  UpdateService service;
};

TEST(UpdateServiceTest, FailedFetchOffersNothing) {
  UpdateServiceFixture f(UpdatePath::Manual);
  f.channel.manifest = fail("Host unreachable");
  EXPECT_FALSE(runToCompletion(f.clock, f.service.checkForUpdate()));
}

// A build without a manifest address asks nobody and logs nothing at start.
TEST(UpdateServiceTest, WithoutAManifestAddressNothingIsAsked) {
  // Both paths must stop at manifestSet being false. The manifest is a failure that would also
  // give no offer, so it is the fetch count of 0 that shows the channel was not asked.
  for (const UpdatePath path : {UpdatePath::Manual, UpdatePath::InPlace}) {
    VirtualClock clock;
    FakeChannel channel;
    testing::RecordingLogger log;
    UpdateService service(
        channel,
        {.path = path,
         .platform = "windows-x86_64",
         .runningVersion = "1.4.2",
         .manifestSet = false},
        [] {}, log);
    channel.manifest = fail("Host updates.example.invalid not found");
    EXPECT_FALSE(runToCompletion(clock, service.checkForUpdate()));
    EXPECT_EQ(channel.fetches, 0);
    EXPECT_TRUE(log.lines.empty());
  }
}

TEST(UpdateServiceTest, ManualPathOffersTheLinuxPackageAndInstallsNothing) {
  UpdateServiceFixture f(UpdatePath::Manual);
  const auto offer = runToCompletion(f.clock, f.service.checkForUpdate());
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->manual);
  EXPECT_EQ(offer->downloadAddress, "https://u/p.flatpak");
  // Even with the offered address passed back, the manual path has no package to install and the
  // channel is left alone.
  const auto r = runToCompletion(f.clock, f.service.installUpdate(offer->downloadAddress, {}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No update to install");
  EXPECT_TRUE(f.channel.installed.empty());
}

TEST(UpdateServiceTest, InstallWithoutACheckFails) {
  UpdateServiceFixture f(UpdatePath::InPlace);
  const auto r = runToCompletion(f.clock, f.service.installUpdate("desktop", {}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No update to install");
}

TEST(UpdateServiceTest, InPlaceInstallReportsRunningTotalsThenRestarts) {
  UpdateServiceFixture f(UpdatePath::InPlace);
  ASSERT_TRUE(runToCompletion(f.clock, f.service.checkForUpdate()));
  using K = DownloadEvent::Kind;
  // Started carries the full size and each Chunk only its own bytes, which the service adds up:
  // 100 gives (100, 300), then 200 more gives (300, 300). Started causes no report of its own, so
  // two pairs are expected.
  f.channel.events = {{K::Started, 300}, {K::Chunk, 100}, {K::Chunk, 200}};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  const auto r = runToCompletion(
      f.clock, f.service.installUpdate(
                   "desktop", [&](auto got, auto total) { seen.emplace_back(got, total); }));
  EXPECT_TRUE(r);
  EXPECT_EQ(f.channel.installed, (std::vector<UpdatePackage>{{"https://u/p.msi", "sig", "1.5.0"}}));
  EXPECT_EQ(seen, (decltype(seen){{100, 300}, {300, 300}}));
  EXPECT_EQ(f.restarts, 1);
}

TEST(UpdateServiceTest, FailedInstallDoesNotRestartAndCanBeRetried) {
  UpdateServiceFixture f(UpdatePath::InPlace);
  ASSERT_TRUE(runToCompletion(f.clock, f.service.checkForUpdate()));
  // One failure is queued, so the first install takes it and the second finds the queue empty and
  // succeeds.
  f.channel.installResults.push_back(fail("signature does not match the update key"));
  EXPECT_FALSE(runToCompletion(f.clock, f.service.installUpdate("desktop", {})));
  EXPECT_EQ(f.restarts, 0);
  // There is no new check before this retry, so the package from the first check must survive a
  // failed install.
  EXPECT_TRUE(runToCompletion(f.clock, f.service.installUpdate("desktop", {})));
  EXPECT_EQ(f.channel.installed.size(), 2U);
  EXPECT_EQ(f.restarts, 1);
}

}  // namespace
}  // namespace trovik::app
