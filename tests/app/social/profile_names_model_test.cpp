/*
 * Tests the profile names of the connected rig through RigCommunity, which holds the model and is
 * told of rig changes. NamesWorld keeps the account's names in a map that the fake backend reads
 * and writes, so a test can change them as another computer would. A connection shows cached names
 * first, then the account's answer, which also goes into the cache; after that a timer reloads
 * them and a save writes one slot. Held backend calls expose the states in between.
 */
#include "app/social/profile_names_model.h"

#include <gtest/gtest.h>

#include "app/social/rig_community.h"
#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

using testing::FakeBackend;
using Names = community::ProfileNames;

// The cache key for the rig that readyRig() describes: it contains the model and the serial
// number, so a change to either there must be made here too.
const std::string KEY = "switch2_profile_names_switchgo_s_AB12CD34";

rig::RigState readyRig(std::int64_t connectionId) {
  rig::RigState s;
  s.connected = true;
  s.deviceType = rig::DeviceType::SwitchGo;
  // The model waits for this to reach 5 before it shows or loads names; at 4 the status stays
  // null.
  s.linkA3 = 5;
  s.linkSerial = "AB12CD34";
  s.linkName = "Travel";
  s.connectionId = connectionId;
  return s;
}

// The rig's community side over a fake backend whose account holds the rig "d-1" with the
// names in `stored` (slot → name).
struct NamesWorld {
  NamesWorld() {
    backend.user = community::AuthUser{"u-1", "x"};
    // No id in the answer means the rig isn't one of the account's, and then no names are loaded.
    backend.onRpc["find_device"] = [this](const Json&) -> FakeBackend::R<Json> {
      return owned ? Json("d-1") : Json();
    };
    backend.onQuery = [this](const community::TableQuery& q) -> FakeBackend::R<Json> {
      if (q.table != "device_profile_names") return Json::array();
      if (namesError) return fail(*namesError);
      Json rows = Json::array();
      for (const auto& [slot, name] : stored) rows.push_back({{"slot", slot}, {"name", name}});
      return rows;
    };
    // Stores the name before answering, so later loads return it; with saveError set, stored stays
    // as it was.
    backend.onRpc["set_profile_name"] = [this](const Json& p) -> FakeBackend::R<Json> {
      if (saveError) return fail(*saveError);
      const std::string name = p["p_name"].get<std::string>();
      stored[p["p_slot"].get<int>()] = name;
      return name.empty() ? Json(nullptr) : Json(name);
    };
  }

  void connect(std::int64_t connectionId = 1) { set(readyRig(connectionId)); }
  void set(rig::RigState s) {
    state = std::move(s);
    // The patch is empty because the rig state is read through the state callback; the call just
    // says that something changed.
    rigs.onPatch({});
  }
  void disconnect() {
    state = rig::RigState{};
    rigs.onPatch({});
  }
  Json names() { return model().toJson(); }
  ProfileNamesModel& model() { return rigs.names(); }
  std::size_t nameLoads() const { return backend.queriesOf("device_profile_names").size(); }
  void later(std::int64_t ms) { clock.advance(Duration(ms)); }
  CommandResult save(int slot, std::string name) {
    return testing::runToCompletion(clock, model().save(slot, std::move(name)));
  }

  VirtualClock clock;
  FakeBackend backend;
  testing::MemoryPreferenceStore prefs;
  testing::RecordingLogger log;
  rig::RigState state;
  bool communityOn = true;
  bool owned = true;
  std::map<int, std::string> stored{{2, "Evening"}};
  std::optional<community::BackendError> namesError;
  std::optional<community::BackendError> saveError;
  PaneActivity activity;
  // Built from the members above, so it stays last: they must exist before it and go after it.
  RigCommunity rigs{{.clock = clock,
                     .log = log,
                     .prefs = prefs,
                     .backend = backend,
                     .state = [this]() -> const rig::RigState& { return state; },
                     .communityOn = [this] { return communityOn; },
                     .supportOpen = [] { return false; },
                     .activity = activity}};
};

Json namesJson(std::vector<const char*> texts) {
  Json out = Json::array();
  for (const char* t : texts) out.push_back(t ? Json(t) : Json(nullptr));
  return out;
}

TEST(ProfileNamesModel, CachedNamesShowAtOnceThenTheAccountsAreReady) {
  NamesWorld w;
  community::writeCachedProfileNames(w.prefs,
                                     {"d-1", Names{"Old", std::nullopt, {}, {}, {}}, KEY, 1});
  // Holds the account's answer so that the cached names can be seen on their own.
  w.backend.held.insert("device_profile_names");
  rig::RigState early = readyRig(1);
  early.linkA3 = 4;
  w.set(early);
  EXPECT_TRUE(w.names()["status"].is_null()) << "nothing before the five profile reports";
  w.connect();
  EXPECT_EQ(w.names()["status"], "loading");
  EXPECT_EQ(w.names()["names"], namesJson({"Old", nullptr, nullptr, nullptr, nullptr}));
  ASSERT_TRUE(w.backend.releaseOne());
  EXPECT_EQ(w.names()["status"], "ready");
  // The account's answer replaces the whole list and isn't merged: "Old" in slot 1 goes because
  // the account has only slot 2.
  EXPECT_EQ(w.names()["names"], namesJson({nullptr, "Evening", nullptr, nullptr, nullptr}));
  // Positions count from 0, so slot 2 is at(1).
  EXPECT_EQ(community::readCachedProfileNames(w.prefs, KEY)->names.at(1), "Evening");
  EXPECT_EQ(w.model().names()->at(1), "Evening");
  // Further patches of the same connection load nothing new.
  w.rigs.onPatch({});
  EXPECT_EQ(w.nameLoads(), 1U);
  w.disconnect();
  EXPECT_TRUE(w.names()["status"].is_null()) << "the row goes with the rig";
  EXPECT_FALSE(w.model().names());
}

TEST(ProfileNamesModel, NoRowWithoutAnAccountASerialOrTheUsersRig) {
  struct Case {
    const char* what;
    std::function<void(NamesWorld&, rig::RigState&)> arrange;
  };
  const std::vector<Case> cases = {
      {"signed out", [](NamesWorld& w, rig::RigState&) { w.backend.user.reset(); }},
      {"backend not configured",
       [](NamesWorld& w, rig::RigState&) { w.backend.isConfigured = false; }},
      {"community off", [](NamesWorld& w, rig::RigState&) { w.communityOn = false; }},
      {"someone else's rig", [](NamesWorld& w, rig::RigState&) { w.owned = false; }},
      {"blank serial", [](NamesWorld&, rig::RigState& s) { s.linkSerial = " "; }},
      {"no serial", [](NamesWorld&, rig::RigState& s) { s.linkSerial.reset(); }},
      {"model unknown", [](NamesWorld&, rig::RigState& s) { s.deviceType.reset(); }},
  };
  for (const Case& c : cases) {
    NamesWorld w;
    rig::RigState s = readyRig(1);
    c.arrange(w, s);
    w.set(s);
    EXPECT_TRUE(w.names()["status"].is_null()) << c.what;
    // No request either, not just no status: the missing condition has to stop the load before the
    // names are asked for.
    EXPECT_EQ(w.nameLoads(), 0U) << c.what;
  }
}

TEST(ProfileNamesModel, SigningInLoadsAndSigningOutClearsTheCache) {
  NamesWorld w;
  w.backend.user.reset();
  w.connect();
  EXPECT_TRUE(w.names()["status"].is_null());
  // setUser() alone brings the names up; no further rig patch is needed after the sign-in.
  w.backend.setUser(community::AuthUser{"u-1", "x"});
  EXPECT_EQ(w.names()["status"], "ready");
  ASSERT_TRUE(community::readCachedProfileNames(w.prefs, KEY));

  // Sign-out clears the sync state, and with it every cached names entry.
  w.backend.setUser(std::nullopt);
  w.rigs.clearSyncState();
  EXPECT_FALSE(community::readCachedProfileNames(w.prefs, KEY));
  EXPECT_TRUE(w.names()["status"].is_null());
}

TEST(ProfileNamesModel, AFailedLoadKeepsTheCachedNamesOffline) {
  NamesWorld w;
  community::writeCachedProfileNames(w.prefs, {"d-1", Names{"Old", {}, {}, {}, {}}, KEY, 1});
  w.namesError = FakeBackend::error("offline");
  w.connect();
  EXPECT_EQ(w.names()["status"], "offline");
  EXPECT_EQ(w.names()["names"][0], "Old");
  EXPECT_FALSE(w.save(1, "New").ok()) << "nothing is saved while offline";
  EXPECT_TRUE(w.backend.rpcsOf("set_profile_name").empty());
  // The community refresh (leaving the Social view) tries again.
  w.namesError.reset();
  w.rigs.communityRefresh(true, 0);
  w.rigs.communityRefresh(true, 1);
  EXPECT_EQ(w.names()["status"], "ready");
}

TEST(ProfileNamesModel, NamesSavedElsewhereArriveOnceTheCacheExpires) {
  NamesWorld w;
  w.connect();
  ASSERT_EQ(w.names()["names"][1], "Evening");
  w.stored[1] = "Morning";  // saved on another computer
  // The age runs from the load at connect; one millisecond short of it nothing is asked and
  // "Morning" isn't shown.
  w.later(community::PROFILE_NAMES_CACHE_MAX_AGE_MS - 1);
  EXPECT_TRUE(w.names()["names"][0].is_null());
  EXPECT_EQ(w.nameLoads(), 1U);
  w.backend.held.insert("device_profile_names");
  w.later(1);
  EXPECT_EQ(w.names()["status"], "ready") << "a refresh keeps the field usable";
  ASSERT_TRUE(w.backend.releaseOne());
  EXPECT_EQ(w.names()["names"][0], "Morning");
  EXPECT_EQ(community::readCachedProfileNames(w.prefs, KEY)->names.at(0), "Morning");
  // A refresh that fails keeps the names and tries again after another period.
  w.backend.held.clear();
  w.namesError = FakeBackend::error("offline");
  w.later(community::PROFILE_NAMES_CACHE_MAX_AGE_MS);
  EXPECT_EQ(w.names()["status"], "ready");
  // Three loads so far: at connect, at the first expiry and this failed one. The failure keeps the
  // status ready, unlike a failed first load, which goes to offline.
  EXPECT_EQ(w.nameLoads(), 3U);
  w.namesError.reset();
  w.stored[3] = "Late";
  w.later(community::PROFILE_NAMES_CACHE_MAX_AGE_MS);
  EXPECT_EQ(w.names()["names"][2], "Late");
  // No refresh once the rig is gone.
  w.disconnect();
  // Two periods long, so a timer that survived the disconnect would show up as a fifth load.
  w.later(community::PROFILE_NAMES_CACHE_MAX_AGE_MS * 2);
  EXPECT_EQ(w.nameLoads(), 4U);
}

TEST(ProfileNamesModel, SavingShowsTheNameAtOnceThenItsMark) {
  NamesWorld w;
  w.connect();
  w.backend.held.insert("set_profile_name");
  // The cleaning trims the ends, turns the tab into a space and drops the U+202E direction mark.
  Task<CommandResult> saving = w.model().save(1, "  Morning\tglow\u202E ");
  saving.start();
  EXPECT_EQ(w.names()["names"][0], "Morning glow") << "the cleaned name shows at once";
  EXPECT_EQ(w.names()["mark"], (Json{{"kind", "saving"}, {"slot", 1}}));
  ASSERT_TRUE(w.backend.releaseOne());
  EXPECT_EQ(w.backend.rpcsOf("set_profile_name").at(0)["p_name"], "Morning glow");
  EXPECT_EQ(w.names()["mark"]["kind"], "saved");
  w.later(ProfileNamesModel::SAVED_MARK.count() - 1);
  EXPECT_FALSE(w.names()["mark"].is_null());
  w.later(1);
  EXPECT_TRUE(w.names()["mark"].is_null());

  // The same name again sends nothing; an empty one clears the slot.
  EXPECT_TRUE(w.save(1, "Morning glow ").ok());
  // Still one call: the trailing space is trimmed before the comparison with the current name.
  EXPECT_EQ(w.backend.rpcsOf("set_profile_name").size(), 1U);
  w.backend.held.clear();
  ASSERT_TRUE(w.save(2, "").ok());
  EXPECT_TRUE(w.names()["names"][1].is_null());

  // A failure brings the previous name back and shows "!" for 4 s.
  w.saveError = FakeBackend::error("offline");
  CommandResult failed = w.save(1, "Night");
  // A backend failure is a normal result holding false; the error result is for saves that are
  // refused, as when the names aren't ready.
  ASSERT_TRUE(failed.ok());
  EXPECT_EQ(*failed, Json(false));
  EXPECT_EQ(w.names()["names"][0], "Morning glow");
  EXPECT_EQ(w.names()["mark"]["kind"], "failed");
  w.later(ProfileNamesModel::FAILED_MARK.count() - 1);
  EXPECT_EQ(w.names()["mark"]["kind"], "failed");
  w.later(1);
  EXPECT_TRUE(w.names()["mark"].is_null());
}

TEST(ProfileNamesModel, SavesRefusedWhenNotReadyAndDroppedForAnotherConnection) {
  NamesWorld w;
  CommandResult early = w.save(1, "Name");
  ASSERT_FALSE(early.ok());
  EXPECT_EQ(early.error(), ProfileNamesModel::NOT_READY);
  w.connect(1);
  // The names are ready by now, so it is the slot number that gets this refused.
  EXPECT_FALSE(w.save(6, "Name").ok()) << "slots are 1 to 5";

  w.backend.held.insert("set_profile_name");
  // Held so that the rig can go and come back as connection 2 before the answer arrives.
  Task<CommandResult> saving = w.model().save(3, "Gone");
  saving.start();
  w.disconnect();
  w.connect(2);
  // The answer arrives while a rig is connected again, so being connected is not enough of a
  // check: applied, "Gone" would land in slot 3 of connection 2.
  ASSERT_TRUE(w.backend.releaseOne());
  EXPECT_TRUE(w.names()["names"][2].is_null()) << "the answer for the old connection is dropped";
  EXPECT_TRUE(w.names()["mark"].is_null());
}

}  // namespace
}  // namespace trovik::app
