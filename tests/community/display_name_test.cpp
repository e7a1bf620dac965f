/*
 * Covers the rules for a display name and the request that asks for one. The fixture's query
 * handler acts as a one-row table: an upsert is kept in stored, and a later read returns its name
 * as a pending row. requestDisplayName can therefore be followed from validation through the write
 * to the read back, and its refusals checked at each stage.
 */
#include "community/display_name.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/run_task.h"

namespace trovik::community {
namespace {

using testing::FakeBackend;
using testing::runToCompletion;

TEST(ValidateDisplayName, AppliesTheRulesInOrder) {
  // "Ab!  cd" breaks two rules and gets the character message, so that rule comes before the one
  // on double spaces. "  Abc  " passes because trimming comes first and leaves three characters,
  // the least allowed; 20 is still accepted and 21 is not.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"Al", "3 to 20 characters."},
      {"   ", "3 to 20 characters."},
      {"TwentyOneCharactersXY", "3 to 20 characters."},
      {"TwentyCharactersXYZW", std::nullopt},
      {"Hey!", "Letters, numbers, spaces and . _ - only."},
      {"Zoë", "Letters, numbers, spaces and . _ - only."},
      {"Two  spaces", "No double spaces."},
      {"Ab!  cd", "Letters, numbers, spaces and . _ - only."},
      {"  Abc  ", std::nullopt},
      {"a.b_c-D 9", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(validateDisplayName(name), expected) << name;
}

struct NameRequestFixture : ::testing::Test {
  NameRequestFixture() {
    backend.user = community::AuthUser{"u-1", "x@test"};
    backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
      if (q.verb == TableQuery::Verb::Upsert) {
        stored = q.body;
        return Json(nullptr);
      }
      // Nothing has been written yet, so the read finds no row.
      if (!stored.is_object()) return Json(nullptr);
      Json row = Json::object();
      row["requested_name"] = stored["requested_name"];
      row["status"] = "pending";
      row["reject_reason"] = nullptr;
      row["created_at"] = "2026-12-15T10:00:00Z";
      row["reviewed_at"] = nullptr;
      return row;
    };
  }
  VirtualClock clock;
  FakeBackend backend;
  Json stored;
};

TEST_F(NameRequestFixture, StoresTheTrimmedNameAsPendingAndReadsItBack) {
  auto request = runToCompletion(clock, requestDisplayName(backend, "  Abc  "));
  ASSERT_TRUE(request.ok()) << request.error().message;
  EXPECT_EQ(request->requestedName, "Abc");
  EXPECT_EQ(request->status, "pending");
  const auto writes = backend.queriesOf("name_requests");
  ASSERT_EQ(writes.size(), 2U);
  // The conflict key is the user, so a new request replaces that user's earlier one.
  EXPECT_EQ(writes[0].onConflict, "user_id");
  EXPECT_EQ(writes[0].body,
            Json::parse(R"({"user_id": "u-1", "requested_name": "Abc", "status": "pending"})"));
  EXPECT_EQ(writes[1].filters.at(0), (Filter{"user_id", "eq", "u-1"}));
}

TEST_F(NameRequestFixture, RefusesWithTheScreenTexts) {
  auto invalid = runToCompletion(clock, requestDisplayName(backend, "No!"));
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().message, "Letters, numbers, spaces and . _ - only.");
  EXPECT_TRUE(backend.queries.empty()) << "an invalid name sends nothing";

  // The write still succeeds, but the read back finds nothing, which must be reported as an error.
  backend.onQuery = [](const TableQuery&) -> FakeBackend::R<Json> { return Json(nullptr); };
  auto lost = runToCompletion(clock, requestDisplayName(backend, "Abc"));
  ASSERT_FALSE(lost.ok());
  EXPECT_EQ(lost.error().message, "Request saved but didn't load back.");

  // Clears the user directly, without telling listeners as setUser() would.
  backend.user.reset();
  auto signedOut = runToCompletion(clock, requestDisplayName(backend, "Abc"));
  ASSERT_FALSE(signedOut.ok());
  EXPECT_EQ(signedOut.error().message, "Not signed in.");
  auto none = runToCompletion(clock, loadNameRequest(backend));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value()) << "no user, no request";
}

}  // namespace
}  // namespace trovik::community
