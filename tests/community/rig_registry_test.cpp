/*
 * Checks how rigs are recognised, looked up, claimed, listed, renamed and removed, with a fake
 * backend that records its calls and a preference store kept in memory. A serial or name is
 * normalised and hashed to a fingerprint; the serial's fingerprint is sent to the backend and also
 * kept in the stored lists of claimed and ignored rigs. The registry tests build a fresh
 * RegistryWorld, script the backend's answers, run a task to its end on a virtual clock, then
 * check the result, the recorded calls and the stored preferences. Duration formatting is checked
 * at the end as a plain table.
 */
#include "community/rig_registry.h"

#include <gtest/gtest.h>

#include "community/format_duration.h"
#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/run_task.h"

namespace trovik::community {
namespace {

using rig::DeviceType;
using testing::FakeBackend;

// Expected values computed outside the program, e.g.
//   printf '%s' 'pomfre-tildac-v4:AB12CD34' | sha256sum | cut -c1-16
struct FingerprintCase {
  // Printed with a failed expectation, since the two inputs alone don't tell which rule the row
  // covers.
  const char* what;
  // Raw text as a rig might report it; nullopt is a missing serial, which must give the same
  // outcome as a blank one.
  std::optional<std::string> serial;
  std::optional<std::string> name;
  DeviceType type;
  // "s:" and the first 16 hex digits of the hash, or nullopt when no text is left after trimming.
  std::optional<std::string> serialKey;
  // Also 16 hex digits but without a prefix. The device type goes into the hash, so one name on
  // two models gives two keys.
  std::optional<std::string> nameKey;
};

// Needs no set-up of its own, because both fingerprint functions are called with nothing but the
// row's values.
class FingerprintTable : public ::testing::TestWithParam<FingerprintCase> {};

// One row checks both functions, so a row may hold a serial case and an unrelated name case side
// by side.
TEST_P(FingerprintTable, MatchesSha256OfTheSaltedNormalisedText) {
  const FingerprintCase& c = GetParam();
  EXPECT_EQ(serialFingerprint(c.serial), c.serialKey) << c.what;
  EXPECT_EQ(deviceFingerprint(c.name, c.type), c.nameKey) << c.what;
}

// Rows that share an expected key show which differences are ignored. "my rig", "\t My    RIG  "
// and a name spaced with U+00A0 and U+2003 all give 2a10347235d76e98, so runs of Unicode white
// space count as one space. A serial is trimmed and its case ignored, but " sn 0042 " keeps its
// inner space. Changing an expected key here means that fingerprints already stored or sent would
// no longer match.
INSTANTIATE_TEST_SUITE_P(
    Rigs, FingerprintTable,
    ::testing::Values(
        FingerprintCase{"plain", "AB12CD34", "my rig", DeviceType::Switch2, "s:d13bb40ee6490efd",
                        "2a10347235d76e98"},
        FingerprintCase{"spaces and case", "  ab12cd34 \t", "\t My    RIG  ", DeviceType::Switch2,
                        "s:d13bb40ee6490efd", "2a10347235d76e98"},
        FingerprintCase{"inner space of a serial stays", " sn 0042 ", "My\u00a0\u2003Rig",
                        DeviceType::Switch2, "s:bf115ab419bc179e", "2a10347235d76e98"},
        FingerprintCase{"same name, other model", "AB12CD34", "My Rig", DeviceType::SwitchGo,
                        "s:d13bb40ee6490efd", "9efb2606cc856deb"},
        FingerprintCase{"non-ASCII name lower-cased", "AB12CD34", "ÄBC  Rig", DeviceType::Switch2,
                        "s:d13bb40ee6490efd", "cbb53159112fbe4f"},
        FingerprintCase{"blank", "   ", " \t ", DeviceType::Switch2, std::nullopt, std::nullopt},
        FingerprintCase{"empty", "", "", DeviceType::Switch2, std::nullopt, std::nullopt},
        FingerprintCase{"missing", std::nullopt, std::nullopt, DeviceType::SwitchGo, std::nullopt,
                        std::nullopt}));

// Fresh collaborators for one test. Members are initialised in the order they are declared, so
// backend and prefs must stay above the registry that is built from them.
struct RegistryWorld {
  VirtualClock clock;
  FakeBackend backend;
  testing::MemoryPreferenceStore prefs;
  RigRegistry registry{backend, prefs};

  // Drives the task to completion on this world's clock. It suits calls that can finish unaided; a
  // test that holds a backend call starts its tasks by hand instead.
  template <typename T>
  T run(Task<T> task) {
    return testing::runToCompletion(clock, std::move(task));
  }
  // Reads the stored list itself, so a test can tell what was saved from what the registry merely
  // remembers.
  std::vector<std::string> list(const char* key) { return readFingerprintList(prefs, key); }
};

const std::string SERIAL = "AB12CD34";
// Fingerprint of SERIAL, the same value as in the first table row; the two constants must change
// together.
const std::string SERIAL_KEY = "s:d13bb40ee6490efd";

// Two lookups that overlap in time share one backend call, and both get its answer.
TEST(RigRegistry, TwoLookupsOfOneRigAtOnceSendOneMatchDevice) {
  RegistryWorld w;
  // Holding the call keeps the first lookup unfinished while the second starts; otherwise the two
  // would never overlap.
  w.backend.held.insert("match_device");
  w.backend.onRpc["match_device"] = [](const Json&) -> FakeBackend::R<Json> { return Json("d-1"); };
  auto first = w.registry.matchDevice("My Rig", DeviceType::Switch2, SERIAL);
  // Spelled differently on purpose: spacing and case vanish in the fingerprints, so this must
  // count as the same rig as the first lookup.
  auto second = w.registry.matchDevice(" my  rig", DeviceType::Switch2, " ab12cd34");
  first.start();
  second.start();
  // Fatal, because the next check reads element 0.
  ASSERT_EQ(w.backend.rpcsOf("match_device").size(), 1u);
  EXPECT_EQ(w.backend.rpcsOf("match_device")[0], (Json{{"p_serial_key", SERIAL_KEY},
                                                       {"p_name_key", "2a10347235d76e98"},
                                                       {"p_type", "switch2"}}));
  // A single release has to finish both tasks, as there is just one call behind them.
  ASSERT_TRUE(w.backend.releaseOne());
  ASSERT_TRUE(first.done() && second.done());
  EXPECT_EQ(*first.result(), "d-1");
  EXPECT_EQ(*second.result(), "d-1");
  // The shared call is gone once it ended: the next lookup asks again.
  w.backend.held.clear();
  EXPECT_EQ(*w.run(w.registry.matchDevice("My Rig", DeviceType::Switch2, SERIAL)), "d-1");
  EXPECT_EQ(w.backend.rpcsOf("match_device").size(), 2u);
}

// The shared call must not belong to the task that happened to start it, or destroying that task
// would strand the others waiting on it.
TEST(RigRegistry, SharedLookupSurvivesTheFirstCallerGoingAwayAndPassesErrorsToAll) {
  RegistryWorld w;
  w.backend.held.insert("match_device");
  w.backend.onRpc["match_device"] = [](const Json&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("limit", "23514"));
  };
  // Held by pointer so that the task can be destroyed in the middle of the test, while its call is
  // still pending.
  auto first = std::make_unique<Task<BackendResult<std::string>>>(
      w.registry.matchDevice(std::nullopt, DeviceType::SwitchGo, SERIAL));
  auto second = w.registry.matchDevice(std::nullopt, DeviceType::SwitchGo, SERIAL);
  first->start();
  second.start();
  // Destroys the caller that started the call before the answer arrives.
  first.reset();
  ASSERT_TRUE(w.backend.releaseOne());
  ASSERT_TRUE(second.done());
  // The backend's error code reaches the remaining caller unchanged.
  EXPECT_EQ(second.result().error().code, "23514");
  // A missing name is sent as an explicit null, not left out of the arguments.
  EXPECT_EQ(w.backend.rpcsOf("match_device")[0]["p_name_key"], Json(nullptr));
}

// Without a usable serial, matching is an error with a message for the user, while finding just
// answers that there is no device. Neither may reach the backend.
TEST(RigRegistry, LookupsWithoutASerial) {
  RegistryWorld w;
  // Two spaces trim down to nothing, so this serial counts as not reported.
  const auto matched = w.run(w.registry.matchDevice("My Rig", DeviceType::Switch2, "  "));
  EXPECT_EQ(matched.error().message, "This rig hasn't reported its serial yet.");
  EXPECT_EQ(*w.run(w.registry.findDevice("My Rig", DeviceType::Switch2, std::nullopt)),
            std::nullopt);
  EXPECT_TRUE(w.backend.rpcs.empty());
}

// Sorts the possible replies into three outcomes: a device id, no device, or an error.
TEST(RigRegistry, FindDeviceAnswers) {
  RegistryWorld w;
  FakeBackend::R<Json> answer = Json("d-7");
  // Captures answer by reference, so assigning to it below changes what the next lookup receives.
  w.backend.onRpc["find_device"] = [&](const Json&) { return answer; };
  const auto find = [&] { return w.run(w.registry.findDevice("x", DeviceType::Switch2, SERIAL)); };
  // The first star unwraps the result, the second the optional id inside it.
  EXPECT_EQ(**find(), "d-7");
  answer = Json(nullptr);
  EXPECT_EQ(*find(), std::nullopt);
  // PGRST202 is PostgREST's code for a function it can't find. A backend without find_device
  // therefore reads as "no device" and not as a failure.
  answer = fail(FakeBackend::error("Could not find the function", "PGRST202"));
  EXPECT_EQ(*find(), std::nullopt);
  answer = fail(FakeBackend::error("boom", "500"));
  EXPECT_EQ(find().error().message, "boom");
  // A reply that is neither a string nor null is reported as an error, even though it contains an
  // id.
  answer = Json{{"id", "d-7"}};
  EXPECT_FALSE(find().ok());
}

// An unknown rig is registered again only if its fingerprint is in the claimed list on this
// device; otherwise a mere lookup would register rigs that nobody claimed.
TEST(RigRegistry, OwnedDeviceRegistersAgainOnlyARigClaimedHere) {
  RegistryWorld w;
  // A null answer: the backend doesn't know this rig, in both halves of the test.
  w.backend.onRpc["find_device"] = [](const Json&) -> FakeBackend::R<Json> { return Json(); };
  w.backend.onRpc["match_device"] = [](const Json&) -> FakeBackend::R<Json> { return Json("d-2"); };
  EXPECT_EQ(*w.run(w.registry.ownedDevice("x", DeviceType::Switch2, SERIAL)), std::nullopt);
  EXPECT_TRUE(w.backend.rpcsOf("match_device").empty());
  // Writes the claim straight into the preferences, in the stored form of a JSON array of
  // fingerprints, so no earlier claimRig call can affect the call count.
  w.prefs.values[CLAIMED_RIGS_PREF] = Json::array({SERIAL_KEY}).dump();
  EXPECT_EQ(**w.run(w.registry.ownedDevice("x", DeviceType::Switch2, SERIAL)), "d-2");
  EXPECT_EQ(w.backend.rpcsOf("match_device").size(), 1u);
}

// Follows one rig through the three answers in turn. The steps build on each other: the claim has
// to undo the ignore entry stored just before it.
TEST(RigRegistry, ClaimAnswersAndWhatEachStores) {
  RegistryWorld w;
  w.backend.onRpc["match_device"] = [](const Json&) -> FakeBackend::R<Json> { return Json("d-3"); };
  // "No": asked again next run only.
  w.registry.ignoreRig(SERIAL, false);
  EXPECT_TRUE(w.registry.isRigIgnored(" ab12cd34 "));
  EXPECT_TRUE(w.list(IGNORED_RIGS_PREF).empty());
  // A second registry over the same preferences stands for a restart: it shares what was stored
  // but not what the first one holds in memory.
  EXPECT_FALSE(RigRegistry(w.backend, w.prefs).isRigIgnored(SERIAL));
  // "Don't ask for this rig": never again on this device, also after a restart.
  w.registry.ignoreRig(SERIAL, true);
  // Repeated to show that the list keeps one entry per fingerprint.
  w.registry.ignoreRig(SERIAL, true);
  EXPECT_EQ(w.list(IGNORED_RIGS_PREF), std::vector<std::string>{SERIAL_KEY});
  EXPECT_TRUE(RigRegistry(w.backend, w.prefs).isRigIgnored(SERIAL));
  // "Yes": registered, no longer ignored, remembered as claimed.
  EXPECT_EQ(*w.run(w.registry.claimRig("x", DeviceType::Switch2, SERIAL)), "d-3");
  EXPECT_FALSE(w.registry.isRigIgnored(SERIAL));
  EXPECT_TRUE(w.list(IGNORED_RIGS_PREF).empty());
  EXPECT_EQ(w.list(CLAIMED_RIGS_PREF), std::vector<std::string>{SERIAL_KEY});
  (void)w.run(w.registry.claimRig("x", DeviceType::Switch2, SERIAL));
  // Claiming again must not add a second copy.
  EXPECT_EQ(w.list(CLAIMED_RIGS_PREF).size(), 1u);
  w.registry.clearClaimedRigs();
  // The preference itself is removed, not replaced by an empty list.
  EXPECT_EQ(w.prefs.values.count(CLAIMED_RIGS_PREF), 0u);
}

// The lists may change only after the backend has accepted the rig. Were the ignore entry dropped
// first, a failed claim would leave the rig neither claimed nor ignored.
TEST(RigRegistry, AFailedClaimStoresNothing) {
  RegistryWorld w;
  w.backend.onRpc["match_device"] = [](const Json&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("down"));
  };
  w.registry.ignoreRig(SERIAL, true);
  EXPECT_FALSE(w.run(w.registry.claimRig("x", DeviceType::Switch2, SERIAL)).ok());
  EXPECT_TRUE(w.registry.isRigIgnored(SERIAL));
  EXPECT_EQ(w.prefs.values.count(CLAIMED_RIGS_PREF), 0u);
}

// Damaged preferences must not stop the program: text that isn't JSON, or isn't an array, reads as
// an empty list.
TEST(RigRegistry, UnreadableListsReadAsEmpty) {
  RegistryWorld w;
  // The third text is an array with mixed elements. It stays stored after the loop, and the last
  // check shows that the number and the null are dropped while "s:1" is kept.
  for (const char* text : {"not json", "{\"a\":1}", "[1, null, \"s:1\"]"}) {
    w.prefs.values[IGNORED_RIGS_PREF] = text;
    EXPECT_FALSE(w.registry.isRigIgnored(SERIAL)) << text;
  }
  EXPECT_EQ(w.list(IGNORED_RIGS_PREF), std::vector<std::string>{"s:1"});
}

// Counters come embedded in the device row, as an object or as an array. If the backend refuses
// the embedded query, the devices must still be listed.
TEST(RigRegistry, ListDevicesReadsCountersInEitherShapeAndFallsBackWithoutThem) {
  RegistryWorld w;
  w.backend.user = community::AuthUser{"u-1", "x"};
  bool embedFails = false;
  // Refuses only queries that ask for device_stats, and only once embedFails is set, so the plain
  // query still gets its rows.
  w.backend.onQuery = [&](const TableQuery& q) -> FakeBackend::R<Json> {
    if (q.columns.find("device_stats") != std::string::npos && embedFails)
      return fail(FakeBackend::error("no relation", "PGRST200"));
    return Json::array(
        {{{"id", "a"},
          {"device_type", "switchgo"},
          {"nickname", "Desk"},
          {"profiles_updated_at", "2026-12-15T10:00:00Z"},
          {"device_stats", {{"total_cycles", 12}, {"total_seconds", 600}}}},
         {{"id", "b"},
          {"device_type", "switch2"},
          {"nickname", nullptr},
          {"device_stats", Json::array({{{"total_cycles", "12"}, {"total_seconds", 5}}})}},
         {{"id", "c"}, {"device_type", "switch2"}, {"device_stats", Json::array()}},
         {{"no id", true}}});
  };
  auto rows = w.run(w.registry.listDevices());
  ASSERT_TRUE(rows.ok());
  // Four rows were sent; the one without an id is dropped, as nothing could refer to it later.
  ASSERT_EQ(rows->size(), 3u);
  // Columns absent from the row, here share_code and created_at, come back as nullopt.
  EXPECT_EQ((*rows)[0], (DeviceEntry{"a", "switchgo", "Desk", std::nullopt, "2026-12-15T10:00:00Z",
                                     std::nullopt, 12, 600}));
  EXPECT_EQ((*rows)[1].totalCycles, 0);  // not a number
  EXPECT_EQ((*rows)[1].totalSeconds, 5);
  EXPECT_EQ((*rows)[2].totalCycles, 0);
  const TableQuery& q = w.backend.queries.back();
  EXPECT_EQ(q.columns,
            "id, device_type, nickname, share_code, profiles_updated_at, created_at, "
            "device_stats(total_cycles, total_seconds)");
  EXPECT_EQ(q.filters, (std::vector<Filter>{{"user_id", "eq", "u-1"}}));
  EXPECT_EQ(q.orderColumn, "created_at");

  embedFails = true;
  rows = w.run(w.registry.listDevices());
  ASSERT_TRUE(rows.ok());
  // The last recorded query is the second attempt, with the same columns minus the embedded
  // counters.
  EXPECT_EQ(w.backend.queries.back().columns,
            "id, device_type, nickname, share_code, profiles_updated_at, created_at");

  // Signed out, the list is empty without a query being sent, since there is no user id to filter
  // by.
  w.backend.user.reset();
  const std::size_t asked = w.backend.queries.size();
  EXPECT_TRUE(w.run(w.registry.listDevices())->empty());
  EXPECT_EQ(w.backend.queries.size(), asked);
}

// Regression: a counter sent as a float outside the 64-bit range was converted unchecked
// (undefined behaviour); it lists as 0, as any unreadable counter does.
TEST(RigRegistry, CountersOutsideTheSixtyFourBitRangeListAsZero) {
  RegistryWorld w;
  w.backend.user = community::AuthUser{"u-1", "x"};
  // The signed 64-bit maximum is about 9.22e18, so 1e19 lies above it and 9.2e18 just below.
  // 18446744073709551615 is 2^64 - 1, a whole number that fits an unsigned 64-bit integer but not
  // a signed one.
  const Json stats = Json::array({Json::parse(R"({"total_cycles": 1e300, "total_seconds": 12.7})"),
                                  Json::parse(R"({"total_cycles": -1e19, "total_seconds": 1e19})"),
                                  Json::parse(R"({"total_cycles": 18446744073709551615,
                                                  "total_seconds": 9.2e18})")});
  w.backend.onQuery = [&](const TableQuery&) -> FakeBackend::R<Json> {
    Json rows = Json::array();
    for (const Json& s : stats)
      rows.push_back({{"id", "d" + std::to_string(rows.size())},
                      {"device_type", "switch2"},
                      {"device_stats", s}});
    return rows;
  };
  auto rows = w.run(w.registry.listDevices());
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].totalCycles, 0);
  EXPECT_EQ((*rows)[0].totalSeconds, 12) << "a fraction is cut";
  EXPECT_EQ((*rows)[1].totalCycles, 0);
  EXPECT_EQ((*rows)[1].totalSeconds, 0);
  EXPECT_EQ((*rows)[2].totalCycles, 0) << "a whole number above the range";
  EXPECT_EQ((*rows)[2].totalSeconds, 9'200'000'000'000'000'000) << "inside the range";
}

// Trimming comes before cutting. With the two leading spaces still counted, a limit of 40 would
// keep just 38 of the 45 letters.
TEST(RigRegistry, RenameTrimsCutsAndClears) {
  RegistryWorld w;
  (void)w.run(w.registry.renameSlot("a", "  " + std::string(45, 'x') + "  "));
  EXPECT_EQ(w.backend.queries.back().body["nickname"], std::string(40, 'x'));
  (void)w.run(w.registry.renameSlot("a", "  Dab Station  "));
  EXPECT_EQ(w.backend.queries.back().body["nickname"], "Dab Station");
  (void)w.run(w.registry.renameSlot("a", "   "));
  // A blank name clears the nickname: null is stored, not an empty string.
  EXPECT_EQ(w.backend.queries.back().body["nickname"], Json(nullptr));
  EXPECT_EQ(w.backend.queries.back().filters, (std::vector<Filter>{{"id", "eq", "a"}}));
}

// removeSlot gets a row id, not a serial, and both claims go, including "s:other". A claim left
// behind would let ownedDevice register the removed rig again.
TEST(RigRegistry, RemovingOneRigForgetsEveryClaim) {
  RegistryWorld w;
  w.prefs.values[CLAIMED_RIGS_PREF] = Json::array({SERIAL_KEY, "s:other"}).dump();
  ASSERT_TRUE(w.run(w.registry.removeSlot("a")).ok());
  EXPECT_EQ(w.backend.queries.back().verb, TableQuery::Verb::Delete);
  EXPECT_EQ(w.prefs.values.count(CLAIMED_RIGS_PREF), 0u);
}

TEST(RigRegistry, RepairSendsTheRigsCounters) {
  RegistryWorld w;
  // Positional, in this order: favourite temperature, cycles, most in a day, charge cycles,
  // favourite profile, favourite hold, seconds. The values all differ, so a swapped pair shows up
  // in the body below.
  rig::RigStats s{480, 120, 9, 30, 193, 45, 7200};
  ASSERT_TRUE(w.run(w.registry.repairDeviceStats("d-1", s)).ok());
  EXPECT_EQ(w.backend.rpcsOf("repair_device_stats").at(0), (Json{{"p_device_id", "d-1"},
                                                                 {"p_total_cycles", 120},
                                                                 {"p_most_in_day", 9},
                                                                 {"p_charge_cycles", 30},
                                                                 {"p_total_seconds", 7200},
                                                                 {"p_fav_temp", 480},
                                                                 {"p_fav_profile", 193},
                                                                 {"p_fav_hold", 45}}));
}

// Zero and negative input give "0m", and seconds show only below one minute. Hours don't roll over
// into days: 360061 is 100 hours, 1 minute and 1 second, and the last second is dropped.
TEST(FormatDuration, HoursMinutesOrSeconds) {
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {-5, "0m"},   {0, "0m"},       {1, "1s"},       {59, "59s"},         {60, "1m"},
      {600, "10m"}, {3600, "1h 0m"}, {7380, "2h 3m"}, {360'061, "100h 1m"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

}  // namespace
}  // namespace trovik::community
