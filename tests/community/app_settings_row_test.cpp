/*
 * Checks how the app_settings row travels between the backend and AppSettingsRow: a fetch turns
 * JSON into optional columns, a push upserts them and a delete removes the user's row. The tests
 * set the fixture's answer first, run the call to its end on a virtual clock, then look at the
 * result and at the queries the fake backend recorded.
 */
#include "community/app_settings_row.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/run_task.h"

namespace trovik::community {
namespace {

using testing::FakeBackend;

struct RowFixture {
  VirtualClock clock;
  FakeBackend backend;
  Json answer;
  // The callback reads answer when a query arrives, not when it is installed, so a test may change
  // answer between two calls. It holds this fixture's address, so the fixture must stay where it
  // was built.
  RowFixture() {
    backend.user = AuthUser{"u-1", ""};
    backend.onQuery = [this](const TableQuery&) -> FakeBackend::R<Json> { return answer; };
  }
  template <typename T>
  T run(Task<T> task) {
    return testing::runToCompletion(clock, std::move(task));
  }
};

TEST(AppSettingsRow, TheRowComesDownWithItsSetColumnsOnly) {
  RowFixture f;
  f.answer = {{"auto_connect", true},        {"low_battery_enabled", nullptr},
              {"low_battery_threshold", 35}, {"low_battery_dismissed", false},
              {"advanced_stealth", true},    {"native_promo_dismissed", nullptr},
              {"tollivar_shown", "maybe"}};
  auto row = f.run(fetchAppSettings(f.backend));
  ASSERT_TRUE(row.ok());
  ASSERT_TRUE(row->has_value());
  // The false in low_battery_dismissed must arrive as a set value: only null, or an unknown word
  // in tollivar_shown, leaves a column unset.
  AppSettingsRow want;
  want.autoConnect = true;
  want.lowBatteryThreshold = 35;
  want.lowBatteryDismissed = false;
  want.advancedStealth = true;
  EXPECT_EQ(**row, want) << "null columns and a tollivar_shown other than yes/no stay unset";

  const TableQuery& q = f.backend.queries.at(0);
  EXPECT_EQ(q.table, "app_settings");
  EXPECT_EQ(q.verb, TableQuery::Verb::Select);
  EXPECT_EQ(q.rows, TableQuery::Rows::MaybeSingle);
  EXPECT_EQ(q.filters, (std::vector<Filter>{{"user_id", "eq", "u-1"}}));

  // A missing row is a success holding an empty optional, which callers can tell apart from a
  // failed read.
  f.answer = nullptr;
  auto none = f.run(fetchAppSettings(f.backend));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value()) << "no row";
}

// An answer of the wrong shape is an error the caller shows, never a crash.
TEST(AppSettingsRow, AnAnswerOfTheWrongShapeIsAnError) {
  // The first three are not objects; the others are objects with one column of the wrong type,
  // such as 1 for a boolean. One bad column fails the whole row.
  for (const Json& bad : {Json::array({Json::object()}), Json("row"), Json(7),
                          Json{{"advanced_stealth", "yes"}}, Json{{"auto_connect", 1}},
                          Json{{"low_battery_threshold", "20"}}, Json{{"tollivar_shown", true}}}) {
    RowFixture f;
    f.answer = bad;
    auto row = f.run(fetchAppSettings(f.backend));
    ASSERT_FALSE(row.ok()) << bad.dump();
    EXPECT_NE(row.error().message.find("settings row could not be read"), std::string::npos);
  }
}

TEST(AppSettingsRow, UploadWritesAllSevenColumnsOfTheUsersRow) {
  RowFixture f;
  AppSettingsRow row;
  row.autoConnect = false;
  row.lowBatteryEnabled = true;
  row.lowBatteryThreshold = 25;
  row.lowBatteryDismissed = false;
  row.advancedStealth = true;
  row.nativePromoDismissed = false;
  // tollivarShown was never set, so it must go up as an explicit null instead of being left out.
  ASSERT_TRUE(f.run(pushAppSettings(f.backend, row)).ok());
  const TableQuery& q = f.backend.queries.at(0);
  EXPECT_EQ(q.verb, TableQuery::Verb::Upsert);
  EXPECT_EQ(q.onConflict, "user_id");
  EXPECT_EQ(q.body, (Json{{"user_id", "u-1"},
                          {"auto_connect", false},
                          {"low_battery_enabled", true},
                          {"low_battery_threshold", 25},
                          {"low_battery_dismissed", false},
                          {"advanced_stealth", true},
                          {"native_promo_dismissed", false},
                          {"tollivar_shown", nullptr}}));

  // The delete is the second recorded query, hence index 1. Its user_id filter keeps it to this
  // user's row.
  ASSERT_TRUE(f.run(deleteAppSettings(f.backend)).ok());
  EXPECT_EQ(f.backend.queries.at(1).verb, TableQuery::Verb::Delete);
  EXPECT_EQ(f.backend.queries.at(1).filters, (std::vector<Filter>{{"user_id", "eq", "u-1"}}));
}

TEST(AppSettingsRow, WithoutASessionUserNothingIsSent) {
  RowFixture f;
  f.backend.user.reset();
  auto row = f.run(fetchAppSettings(f.backend));
  ASSERT_TRUE(row.ok());
  EXPECT_FALSE(row->has_value());
  EXPECT_TRUE(f.run(pushAppSettings(f.backend, {})).ok());
  EXPECT_TRUE(f.run(deleteAppSettings(f.backend)).ok());
  EXPECT_TRUE(f.backend.queries.empty());

  // With a user again, a refusal by the backend must reach the caller with its code, unlike the
  // quiet success without a user.
  f.backend.user = AuthUser{"u-1", ""};
  f.backend.onQuery = [](const TableQuery&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("permission denied for table app_settings", "42501"));
  };
  auto refused = f.run(pushAppSettings(f.backend, {}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "42501");
}

}  // namespace
}  // namespace trovik::community
