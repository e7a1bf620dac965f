/*
 * Wires an AppModel to fakes for the radio, preferences, secrets, notifier, update channel and
 * backend, so a test can drive it through the command table and move time by hand. A test starts a
 * command, feeds the fake bridge or advances the virtual clock, then reads the recorded events,
 * the stores or the bridge's calls. Commands that wait on the radio need that middle step before
 * their task can finish.
 */
#pragma once

#include <gtest/gtest.h>

#include "app/page_contract.h"
#include "app/shell/app_model.h"
#include "rig/gatt_layout.h"
#include "tests/app/alerts/alerts_fakes.h"
#include "tests/community/fake_backend.h"
#include "tests/support/fake_ble_bridge.h"
#include "tests/support/fixed_random.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/memory_secret_store.h"
#include "tests/support/recording_logger.h"

namespace trovik::app {

inline const std::string RIG = "0A:1B:2C:3D:4E:5F";

// The application model over a fake BLE bridge, with every non-BLE event it emits recorded.
struct AppModelFixture {
  VirtualClock clock;
  testing::FakeBleBridge ble{clock};
  testing::MemoryPreferenceStore prefs;
  testing::RecordingLogger log;
  testing::FixedRandom random;
  FakeNotifier notifier;
  FakeChannel updateChannel;
  UpdateService updates{updateChannel, {UpdatePath::Manual, "linux-x86_64", "1.4.2"}, [] {}, log};
  testing::FakeBackend backend;
  testing::MemorySecretStore secrets;
  // Declared after all it is given, so those members are built before it and destroyed after it.
  AppModel model{clock, ble.table, prefs,   random,
                 log,   notifier,  updates, {backend, secrets, {"", "", "accounts.test"}}};
  std::vector<std::pair<std::string, Json>> events;
  // Subscribes once the model exists, so events emitted while it is being built are not recorded.
  // Being declared after `events`, it is also destroyed before the vector its callback appends to.
  Subscription all = ble.table.listenAll([this](const std::string& e, const Json& p) {
    if (e.find("ble:") != 0) events.emplace_back(e, p);
  });

  Task<CommandResult> call(const char* name, Json args = Json::object()) {
    Task<CommandResult> t = ble.table.invoke(name, std::move(args));
    t.start();
    return t;
  }
  CommandResult callNow(const char* name, Json args = Json::object()) {
    Task<CommandResult> t = call(name, std::move(args));
    EXPECT_TRUE(t.done()) << name;
    return t.result();
  }
  // Lets the clock run until the task is done (at most a minute of virtual time).
  CommandResult finish(Task<CommandResult>& t) {
    const std::int64_t until = clock.nowMs() + 60'000;
    // A negative deadline means no timer is left. Jumping from timer to timer stops at the first
    // one past the minute, so a stuck task fails the check below instead of looping.
    while (!t.done() && clock.nextDeadline() >= 0 && clock.nextDeadline() <= until)
      clock.advanceTo(clock.nextDeadline());
    EXPECT_TRUE(t.done());
    return t.result();
  }
  std::vector<Json> payloadsOf(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& [e, p] : events)
      if (e == event) out.push_back(p);
    return out;
  }
  void runUntilScanning() {
    while (!ble.scanning && clock.nextDeadline() >= 0) clock.advanceTo(clock.nextDeadline());
    ASSERT_TRUE(ble.scanning);
  }
  // A rig picked in the chooser, connected and reporting nothing yet.
  void connectRig() {
    // The connect stays pending through the next steps: the pick is only possible once the scan
    // has listed the rig, and only the pick lets this task go on.
    Task<CommandResult> connect = call(CMD_RIG_CONNECT, {{"deviceType", "switch2"}});
    runUntilScanning();
    ble.advertise(RIG, "Trovik", -50,
                  {std::string(rig::gattLayout(rig::DeviceType::Switch2).advertisedService)});
    ASSERT_TRUE(callNow(CMD_CHOOSER_PICK, {{"deviceId", RIG}}).ok());
    CommandResult linked = finish(connect);
    ASSERT_TRUE(linked.ok() && *linked == Json(true));
  }
};

}  // namespace trovik::app
