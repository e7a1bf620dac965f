/*
 * Builds a diagnostics report from a state in which every kind of private value is set, and checks
 * that none of them appears in the text while the useful facts remain. Everything fills
 * preferences, secret store, rig state and history; text() collects the known secrets from the two
 * stores and passes them on with the log lines. The remaining tests look at the pieces alone:
 * which preference keys are private, what a missing rig gives, and how the history drops old
 * entries.
 */
#include "app/settings/diagnostics_report.h"

#include <gtest/gtest.h>

#include "app/settings/diagnostics_secrets.h"
#include "community/sha256.h"
#include "core/virtual_clock.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/memory_secret_store.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

// Every secret the program keeps, each set to a value of its real shape.
constexpr const char* LOCAL_TOKEN = "ltv_Q8w2Zx7Lm4Np9Rt5Kv3B";
constexpr const char* ACCESS_TOKEN =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ1MSIsInJvbGUiOiJhdXRoZW50aWNhdGVkIn0.sig-Abc_"
    "1";
constexpr const char* REFRESH_TOKEN = "r7Vq2mX9pL4kT8wZ";
// The leaky log lines also carry this code without its dashes, typed out by hand there and in the
// search list; a change here must be made in both.
constexpr const char* RECOVERY_CODE = "7KQ2M-XW9PD-4RTZE-HN3VB";
constexpr const char* BROKER_PASSWORD = "broker pw 5f1e";
// Appears in a log line but is put into neither store, so it is not among the known secrets and
// has to be caught in the text itself.
constexpr const char* REMOTE_KEY = "trv_AbCdEfGhJkMnPqRsTuVwXyZ23456789a";
constexpr const char* SERIAL = "SW2A7731";
constexpr const char* RIG_NAME = "Kitchen Rig of Alex";

// The clock is declared before history, which is built from it.
struct Everything {
  VirtualClock clock;
  testing::MemoryPreferenceStore prefs;
  testing::MemorySecretStore secrets;
  ActivityHistory history{clock};
  rig::RigState rig;

  Everything() {
    prefs.set("local_api_token", LOCAL_TOKEN);
    prefs.set("switch2_social_auth", "1");
    prefs.set("switch2_social_recovery", "1");
    prefs.set("switch2_mqtt_user", "alex-at-home");
    prefs.set("switch2_mqtt_host", "192.168.1.20");
    prefs.set("switch2_device_name_switch2", RIG_NAME);
    prefs.set("switch2_device_serial_switch2", SERIAL);
    prefs.set("switch2_device_id", "0A:1B:2C:3D:4E:5F");
    prefs.set("switch2_profile_names_abc", R"(["Morning","Alex's"])");
    prefs.set("switch2_autoconnect", "1");
    // Both tokens sit inside one stored JSON text, while the log lines carry them bare, so looking
    // for the stored text as a whole would not find them.
    const Json session{{"access_token", ACCESS_TOKEN}, {"refresh_token", REFRESH_TOKEN}};
    testing::runToCompletion(clock, secrets.write("backend-session", session.dump()));
    testing::runToCompletion(clock, secrets.write("recovery-code", RECOVERY_CODE));
    testing::runToCompletion(clock, secrets.write("mqtt-broker-password", BROKER_PASSWORD));
    rig.connected = true;
    rig.deviceType = rig::DeviceType::Switch2;
    rig.linkFirmware = "SW2-261215-1.4";
    // Serial and name are set in the preferences and in the rig state, so they could reach the
    // report by two ways.
    rig.linkSerial = SERIAL;
    rig.linkName = RIG_NAME;
    history.note("rig connected: Switch 2");
    history.note("community sync: uploaded");
  }

  std::string text(std::vector<std::string> logLines) {
    // The input points at this object's rig, so the text is made before returning; history and
    // preferences are handed over as values. Designated initializers must keep the order in which
    // DiagnosticsInput declares its fields.
    DiagnosticsInput input{
        .program = {{"version", "1.4.2"}},
        .platform = {{"qt", "6.4.2"}},
        .bluetooth = {{"adapter", "hci0"}, {"powered", true}},
        .rig = &rig,
        .history = {history.entries().begin(), history.entries().end()},
        .preferences = prefs.values,
        .logLines = std::move(logLines),
        .secrets = testing::runToCompletion(clock, knownSecrets(prefs, secrets))};
    return diagnosticsText(input);
  }
};

// Log lines a careless caller could have written, each carrying one secret.
std::vector<std::string> leakyLogLines() {
  // Seven lines each carry one private value; the last carries none and must come through
  // unchanged, which shows that the log is not simply dropped.
  return {std::string("token was ") + LOCAL_TOKEN,
          std::string("session ") + ACCESS_TOKEN,
          std::string("refreshing with ") + REFRESH_TOKEN,
          std::string("code ") + RECOVERY_CODE,
          std::string("compact 7KA9WZH1DE4RRIHGB1YR"),
          std::string("mqtt login with ") + BROKER_PASSWORD,
          std::string("remote key ") + REMOTE_KEY,
          "[BLE] could not read firmware version"};
}

TEST(DiagnosticsReport, AFileMadeWithEverySecretSetHoldsNoneOfThem) {
  Everything e;
  const std::string text = e.text(leakyLogLines());
  // Searches the finished text and not single fields, so a value that leaks through any section is
  // found.
  for (const char* secret : {LOCAL_TOKEN, ACCESS_TOKEN, REFRESH_TOKEN, RECOVERY_CODE,
                             "7KA9WZH1DE4RRIHGB1YR", BROKER_PASSWORD, REMOTE_KEY, SERIAL, RIG_NAME,
                             "alex-at-home", "0A:1B:2C:3D:4E:5F", "Morning"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  // What helps someone help the user is still there.
  const Json report = Json::parse(text);
  EXPECT_EQ(report["program"]["version"], "1.4.2");
  EXPECT_EQ(report["bluetooth"]["powered"], true);
  EXPECT_EQ(report["rig"]["model"], "Switch 2");
  // The middle group of the firmware name "SW2-261215-1.4", given as a number.
  EXPECT_EQ(report["rig"]["firmwareDate"], 261215);
  // The serial is replaced by the first 12 hex digits of its SHA-256, so equal serials can be
  // matched without showing them.
  EXPECT_EQ(report["rig"]["serialFingerprint"], community::sha256Hex(SERIAL).substr(0, 12));
  EXPECT_EQ(report["history"][0]["what"], "rig connected: Switch 2");
  EXPECT_EQ(report["history"][1]["what"], "community sync: uploaded");
  EXPECT_EQ(report["preferences"]["switch2_autoconnect"], "1");
  EXPECT_EQ(report["preferences"]["switch2_mqtt_host"], "192.168.1.20");
  // A private preference keeps its key and has its value replaced by the marker, so the report
  // still tells that it was set.
  EXPECT_EQ(report["preferences"]["local_api_token"], LEFT_OUT);
  EXPECT_EQ(report["log"].back(), "[BLE] could not read firmware version");
}

// Related keys fall on both sides: switch2_mqtt_user is private but switch2_mqtt_host is not, and
// switch2_social_auth is but switch2_social_enabled is not. A rule on the shared beginning alone
// would get some of them wrong.
TEST(DiagnosticsReport, PreferencesThatAreSecretOrPersonalAreLeftOut) {
  const std::vector<std::pair<std::string, bool>> keys{
      {"local_api_token", true},
      {"switch2_social_auth", true},
      {"switch2_social_recovery", true},
      {"switch2_mqtt_password_saved", true},
      {"switch2_mqtt_user", true},
      {"switch2_device_name_switch2", true},
      {"switch2_device_serial_switchgo", true},
      {"switch2_device_id", true},
      {"switch2_profile_names_k1", true},
      {"switch2_claimed_rigs", true},
      {"switch2_ignored_rigs", true},
      {"switch2_social_last_payload_switch2", true},
      {"switch2_autoconnect", false},
      {"switch2_lowbat_threshold", false},
      {"switch2_mqtt_host", false},
      {"switch2_social_enabled", false},
      {"switch2_profile_temps", false},
      {"switch2_device_type", false}};
  for (const auto& [key, leftOut] : keys) EXPECT_EQ(isPrivatePreference(key), leftOut) << key;
}

// The keys must be present with null values: reading a missing key from a const Json is not
// allowed.
TEST(DiagnosticsReport, NoRigGivesNullsNotGuesses) {
  const Json rig = rigForDiagnostics(rig::RigState{});
  EXPECT_EQ(rig["connected"], false);
  EXPECT_TRUE(rig["model"].is_null());
  EXPECT_TRUE(rig["firmwareDate"].is_null());
  EXPECT_TRUE(rig["serialFingerprint"].is_null());
}

TEST(ActivityHistory, KeepsTheLatestEntriesWithTheirTime) {
  VirtualClock clock;
  ActivityHistory history(clock);
  // Notes 0 to LIMIT + 2, three more than fit, so 0, 1 and 2 fall out and "3" is the oldest left.
  // The clock doesn't move meanwhile, so its current time is also that entry's time.
  for (std::size_t i = 0; i < ActivityHistory::LIMIT + 3; ++i) history.note(std::to_string(i));
  EXPECT_EQ(history.entries().size(), ActivityHistory::LIMIT);
  EXPECT_EQ(history.entries().front().what, "3");
  EXPECT_EQ(history.entries().front().atMs, clock.nowMs());
}

}  // namespace
}  // namespace trovik::app
