// The Social view's profile pane as the composed model serves it: the account's privacy
// switches, the friends and "Rigs & Sync" run under one busy mark and show one error line, and
// the rig list loads with the pane.
#include <gtest/gtest.h>

#include "tests/app/shell/app_model_fixture.h"

namespace trovik::app {
namespace {

using community::TableQuery;
using testing::FakeBackend;

Json paneProfileRow(const std::string& id) {
  return {{"id", id},
          {"anon_number", 5},
          {"display_name", nullptr},
          {"show_on_global", false},
          {"publish_profiles", false},
          {"show_device_names", false},
          {"show_profile_names", false},
          {"sync_app_settings", false}};
}

// A signed-in user with the Social view open; the test decides which backend calls fail.
struct SocialPaneFixture : AppModelFixture {
  SocialPaneFixture() {
    backend.user = community::AuthUser{"u-1", ""};
    backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
      if (q.table == "profiles" && q.verb == TableQuery::Verb::Update && privacyError)
        return fail(*privacyError);
      if (q.table == "profiles" && q.rows == TableQuery::Rows::Single) return paneProfileRow("u-1");
      if (q.table == "devices") {
        ++deviceLists;
        if (devicesError) return fail(*devicesError);
        return Json::array();
      }
      return Json();
    };
    backend.onRpc["my_friend_code"] = [](const Json&) -> FakeBackend::R<Json> {
      return Json("ABCD2345");
    };
    backend.onRpc["list_friends"] = [](const Json&) -> FakeBackend::R<Json> {
      return Json::array();
    };
    backend.onRpc["request_friend"] = [](const Json&) -> FakeBackend::R<Json> {
      return Json::array({{{"other_id", nullptr}, {"name", nullptr}, {"status", "not_found"}}});
    };
    Task<CommandResult> open = call(CMD_SHELL_SET_VIEW, {{"view", "social"}});
    (void)finish(open);
    EXPECT_EQ(payloadsOf(EVENT_SOCIAL_STATE).back()["pane"], "signed_in");
  }
  CommandResult run(const char* name, Json args = Json::object()) {
    Task<CommandResult> t = call(name, std::move(args));
    return finish(t);
  }
  Json last(const char* event) const { return payloadsOf(event).back(); }

  std::optional<community::BackendError> privacyError;
  std::optional<community::BackendError> devicesError;
  int deviceLists = 0;
};

// Regression: the account pane kept its own error line, and its old error hid a friend
// action's new one ("No one has that friend code." never showed after a failed privacy switch).
TEST(SocialPane, TheNewestFailureOfAnyPartOfThePaneIsTheOneShown) {
  SocialPaneFixture f;
  f.privacyError = FakeBackend::error("Could not save.");
  ASSERT_TRUE(f.run(CMD_SOCIAL_SET_PRIVACY, {{"field", "showOnGlobal"}, {"on", true}}).ok());
  EXPECT_EQ(f.last(EVENT_SOCIAL_STATE)["error"], "Could not save.");
  ASSERT_EQ(*f.run(CMD_FRIENDS_ADD, {{"code", "ZZZZ2345"}}), Json(false));
  for (const char* event : {EVENT_SOCIAL_STATE, EVENT_PROFILE_STATE, EVENT_RIGS_STATE}) {
    EXPECT_EQ(f.last(event)["error"], "No one has that friend code.") << event;
    EXPECT_EQ(f.last(event)["busy"], false) << event;
  }
}

// Regression: the rig list loaded only when "Rigs & Sync" was opened, so a failing registry
// was not reported when the pane opened.
TEST(SocialPane, OpeningThePaneLoadsTheRigListAndReportsItsFailure) {
  SocialPaneFixture f;
  f.devicesError = FakeBackend::error("The registry is down.");
  ASSERT_TRUE(f.run(CMD_PROFILE_LOAD).ok());
  EXPECT_EQ(f.deviceLists, 2) << "with the counters, then without them";
  EXPECT_EQ(f.last(EVENT_PROFILE_STATE)["error"], "The registry is down.");
  EXPECT_EQ(f.last(EVENT_PROFILE_STATE)["loading"], false);
  EXPECT_EQ(f.last(EVENT_RIGS_STATE)["loading"], false);
}

}  // namespace
}  // namespace trovik::app
