// The community's backend traffic of a signed-in user's connected rig, through the whole
// application model, with the frames rig-sim's rig model sends (its status report every
// 500 ms, and its answers to what the program writes).
#include <gtest/gtest.h>

#include "tests/app/shell/app_model_fixture.h"
#include "tools/rig-sim/rig_model.h"

namespace trovik::app {
namespace {

using community::TableQuery;
using testing::FakeBackend;

constexpr std::int64_t TRAFFIC_MINUTE = 60'000;

struct TrafficFixture : AppModelFixture {
  rigsim::RigModel rig{rigsim::RigConfig{.address = RIG, .name = "Trovik"}};
  std::size_t answered = 0;
  bool owned = false;
  bool countersRefused = false;

  TrafficFixture() {
    backend.user = community::AuthUser{"u-1", ""};
    prefs.set("switch2_social_enabled", "1");
    backend.onRpc["find_device"] = [this](const Json&) -> FakeBackend::R<Json> {
      return owned ? Json("d-1") : Json();
    };
    backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
      if (q.table == "device_stats" && countersRefused)
        return fail(FakeBackend::error("permission denied"));
      return Json();
    };
  }
  void notify(const rig::Bytes& frame) {
    const rig::GattLayout& g = rig::gattLayout(rig::DeviceType::Switch2);
    ble.notify(RIG, std::string(g.frameService), std::string(g.notifyCharacteristic), frame);
  }
  // The rig answers every frame written to it since the last turn.
  void answerWrites() {
    const std::vector<rig::Bytes> written = ble.writtenFrames();
    for (; answered < written.size(); ++answered) {
      Result<std::vector<rig::Bytes>> replies = rig.receive(written[answered]);
      if (!replies.ok()) continue;
      for (const rig::Bytes& reply : *replies) notify(reply);
    }
  }
  // Runs the clock for `ms`, the rig answering writes as they come and reporting every 500 ms.
  void run(std::int64_t ms) {
    const std::int64_t end = clock.nowMs() + ms;
    std::int64_t nextReport = clock.nowMs() + 500;
    while (clock.nowMs() < end) {
      std::int64_t next = std::min(nextReport, end);
      if (clock.nextDeadline() >= 0) next = std::min(next, clock.nextDeadline());
      clock.advanceTo(next);
      answerWrites();
      if (clock.nowMs() >= nextReport) {
        rig.advance(500);
        if (rig.reportedOnLink()) notify(rig.statusReport());
        nextReport += 500;
      }
    }
  }
  std::size_t calls() const { return backend.queries.size() + backend.rpcs.size(); }
  std::size_t rpcs(const std::string& name) const { return backend.rpcsOf(name).size(); }
};

// Regression: each status report started the sync over, about 120 backend calls a minute.
TEST(CommunityTraffic, AnUnclaimedRigReportingCostsNothingBetweenFiveMinuteRuns) {
  TrafficFixture f;
  f.model.start();
  f.connectRig();
  f.run(10'000);
  ASSERT_EQ(f.callNow(CMD_CLAIM_GET_STATE)->at("open"), true);
  ASSERT_TRUE(f.callNow(CMD_CLAIM_ANSWER, {{"answer", "no"}}).ok());
  const std::size_t settled = f.calls();
  const std::size_t finds = f.rpcs("find_device");
  f.run(TRAFFIC_MINUTE);
  EXPECT_EQ(f.calls(), settled) << "backend calls in a minute of status reports";
  f.run(5 * TRAFFIC_MINUTE);
  EXPECT_EQ(f.rpcs("find_device"), finds + 1) << "the five-minute run looks once";
}

TEST(CommunityTraffic, RefusedCountersAreTriedOnlyByTheSchedule) {
  TrafficFixture f;
  f.owned = true;
  f.countersRefused = true;
  f.model.start();
  f.connectRig();
  f.run(10'000);
  const std::size_t uploads = f.backend.queriesOf("device_stats").size();
  ASSERT_GE(uploads, 1u);
  f.run(TRAFFIC_MINUTE);
  EXPECT_EQ(f.backend.queriesOf("device_stats").size(), uploads);
}

// Regression: with a slow backend every run was superseded before it reached the profiles.
TEST(CommunityTraffic, ASlowBackendStillGetsTheProfilesInOneRun) {
  for (const int perCall : {300, 700}) {
    SCOPED_TRACE(perCall);
    TrafficFixture f;
    f.owned = true;
    f.backend.pace = FakeBackend::Pace{&f.clock, Duration(perCall)};
    f.model.start();
    f.connectRig();
    f.run(TRAFFIC_MINUTE);
    EXPECT_EQ(f.backend.queriesOf("devices").size(), 1u);
  }
}

}  // namespace
}  // namespace trovik::app
