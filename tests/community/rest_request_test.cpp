/*
 * Checks both ends of a table or function call: the HTTP request built from a query, and the value
 * or error read from the response. The two sides depend on each other, since a query for at most
 * one row is sent as a plain list request and reduced to one row only when the answer is read.
 * Most cases are tables of inputs run through one shared test body.
 */
#include "community/rest_request.h"

#include <gtest/gtest.h>

#include <optional>

#include "community/backend_http.h"

namespace trovik::community {
namespace {

// The address ends in a slash on purpose: the expected URLs have exactly one slash before "rest",
// so the builder has to cope with both forms.
const BackendSettings SETTINGS{"https://p.supabase.co/", "anon-key", "accounts.example"};

struct RequestCase {
  const char* name;
  TableQuery query;
  const char* method;
  const char* url;
  const char* body;    // "" when none is sent
  const char* prefer;  // "" when absent
  const char* accept;  // "" when absent
  bool write;          // Content-Profile and Content-Type instead of Accept-Profile
};

class TableRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(TableRequest, CarriesMethodUrlHeadersAndBody) {
  const auto& c = GetParam();
  // The token is passed apart from the settings because it changes with the user, while the
  // "apikey" header stays the public key.
  const HttpRequest r = tableRequest(SETTINGS, "user-token", c.query);
  EXPECT_EQ(r.method, c.method);
  EXPECT_EQ(r.url, std::string("https://p.supabase.co") + c.url);
  EXPECT_EQ(r.body, c.body);
  EXPECT_EQ(headerValue(r.headers, "apikey"), "anon-key");
  EXPECT_EQ(headerValue(r.headers, "Authorization"), "Bearer user-token");
  // An absent header reads as an empty text, so the empty expectations below prove that a header
  // was not sent.
  EXPECT_EQ(headerValue(r.headers, "Prefer"), c.prefer);
  EXPECT_EQ(headerValue(r.headers, "Accept"), c.accept);
  // Reads and writes name the schema in different headers, and sending the wrong one would leave
  // the schema unselected.
  EXPECT_EQ(headerValue(r.headers, "Content-Profile"), c.write ? "public" : "");
  EXPECT_EQ(headerValue(r.headers, "Accept-Profile"), c.write ? "" : "public");
  EXPECT_EQ(headerValue(r.headers, "Content-Type"), c.write ? "application/json" : "");
}

const Json ROW = {{"id", "u1"}, {"show_on_global", true}};

// Expected URLs are compared as text, so the order of parameters counts: the selected columns,
// then the filters, the order and the limit. A plus sign in a value becomes %2B, because a server
// would otherwise read it as a space, and "&", "=" and "#" are escaped so that a value cannot
// start a new parameter. The names become test names and may hold only letters, digits and
// underscores. A delete counts as a write although it has no body.
INSTANTIATE_TEST_SUITE_P(
    Forms, TableRequest,
    ::testing::Values(
        RequestCase{"select_filter_order_limit",
                    select("remote_commands", "id, action")
                        .eq("user_id", "u1")
                        .gt("created_at", "2026-01-01T00:00:00+00:00")
                        .order("created_at", false)
                        .limitTo(20),
                    "GET",
                    "/rest/v1/remote_commands?select=id,action&user_id=eq.u1"
                    "&created_at=gt.2026-01-01T00:00:00%2B00:00&order=created_at.desc&limit=20",
                    "", "", "", false},
        RequestCase{"value_cannot_add_parameters",
                    select("profiles", "id").eq("display_name", "a&limit=1#x"), "GET",
                    "/rest/v1/profiles?select=id&display_name=eq.a%26limit%3D1%23x", "", "", "",
                    false},
        RequestCase{"in_list_and_is_null",
                    select("devices", "*").where("id", "in", "(a,b)").where("name", "is", "null"),
                    "GET", "/rest/v1/devices?select=*&id=in.(a,b)&name=is.null", "", "", "", false},
        RequestCase{"single", select("profiles", "id").eq("id", "u1").single(), "GET",
                    "/rest/v1/profiles?select=id&id=eq.u1", "", "",
                    "application/vnd.pgrst.object+json", false},
        RequestCase{"maybe_single_is_a_plain_list",
                    select("profiles", "id").eq("id", "u1").maybeSingle(), "GET",
                    "/rest/v1/profiles?select=id&id=eq.u1", "", "", "", false},
        RequestCase{"insert", insert("profiles", {{"id", "u1"}}), "POST", "/rest/v1/profiles",
                    R"({"id":"u1"})", "", "", true},
        RequestCase{"insert_returning", insert("profiles", {{"id", "u1"}}).selectReturning("id"),
                    "POST", "/rest/v1/profiles?select=id", R"({"id":"u1"})",
                    "return=representation", "", true},
        RequestCase{"update", update("profiles", ROW).eq("id", "u1"), "PATCH",
                    "/rest/v1/profiles?id=eq.u1", R"({"id":"u1","show_on_global":true})", "", "",
                    true},
        RequestCase{"upsert", upsert("app_settings", {{"user_id", "u1"}}, "user_id"), "POST",
                    "/rest/v1/app_settings?on_conflict=user_id", R"({"user_id":"u1"})",
                    "resolution=merge-duplicates", "", true},
        RequestCase{"upsert_returning_single",
                    upsert("devices", {{"id", 1}}, "id").selectReturning().single(), "POST",
                    "/rest/v1/devices?select=*&on_conflict=id", R"({"id":1})",
                    "resolution=merge-duplicates,return=representation",
                    "application/vnd.pgrst.object+json", true},
        RequestCase{"delete", remove("app_settings").eq("user_id", "u1"), "DELETE",
                    "/rest/v1/app_settings?user_id=eq.u1", "", "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RpcRequest, PostsTheParametersToTheFunction) {
  const HttpRequest r = rpcRequest(SETTINGS, "anon-key", "remote_claim", {{"p_id", 7}});
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.url, "https://p.supabase.co/rest/v1/rpc/remote_claim");
  EXPECT_EQ(r.body, R"({"p_id":7})");
  EXPECT_EQ(headerValue(r.headers, "Content-Profile"), "public");
  EXPECT_EQ(headerValue(r.headers, "Authorization"), "Bearer anon-key");
  // A function without parameters still gets an empty JSON object, not the text "null".
  EXPECT_EQ(rpcRequest(SETTINGS, "t", "my_friend_code", Json()).body, "{}");
}

struct AnswerCase {
  const char* name;
  // The same response can be right or wrong depending on this: an object is fine for one row but
  // an error for many.
  TableQuery::Rows rows;
  int status;
  const char* body;
  // An empty optional stands for an error, while an optional that holds a JSON null stands for
  // success without a row. Mixing up the two would turn a failure into an accepted answer.
  std::optional<Json> value;  // none: an error
  const char* code;
};

class TableAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TableAnswer, GivesWhatTheQueryAskedFor) {
  const auto& c = GetParam();
  TableQuery q = select("t", "*");
  // Only the expected number of rows matters for reading an answer, so the table and columns are
  // placeholders.
  q.rows = c.rows;
  const auto answer = tableAnswer(q, HttpResponse{c.status, {}, c.body});
  if (c.value) {
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(*answer, *c.value);
  } else {
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().code, c.code);
    // Too many rows for one is the server's 406; a body of the wrong shape keeps its status.
    EXPECT_EQ(answer.error().status, c.status == 200 && *c.code != 0 ? 406 : c.status);
  }
}

using Rows = TableQuery::Rows;
// Rows have to be objects, inside a list as well: one number among the rows makes the whole answer
// an error. For at most one row, an empty list becomes null, a list of one is unwrapped, and a
// bare object is taken as it is. An empty body after a write is a success with null.
INSTANTIATE_TEST_SUITE_P(
    Forms, TableAnswer,
    ::testing::Values(
        AnswerCase{"many", Rows::Many, 200, R"([{"id":1},{"id":2}])",
                   Json::parse(R"([{"id":1},{"id":2}])"), ""},
        AnswerCase{"single_object", Rows::Single, 200, R"({"id":1})", Json::parse(R"({"id":1})"),
                   ""},
        AnswerCase{"single_none_is_the_servers_error", Rows::Single, 406,
                   R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,)"
                   R"("message":"Cannot coerce the result to a single JSON object"})",
                   std::nullopt, "PGRST116"},
        AnswerCase{"maybe_single_none", Rows::MaybeSingle, 200, "[]", Json(), ""},
        AnswerCase{"maybe_single_one", Rows::MaybeSingle, 200, R"([{"id":1}])",
                   Json::parse(R"({"id":1})"), ""},
        AnswerCase{"maybe_single_two", Rows::MaybeSingle, 200, R"([{"id":1},{"id":2}])",
                   std::nullopt, "PGRST116"},
        // Regression: answers of the wrong shape passed through to readers that then
        // threw on them.
        AnswerCase{"single_that_is_a_list", Rows::Single, 200, R"([{"id":1}])", std::nullopt, ""},
        AnswerCase{"single_that_is_a_number", Rows::Single, 200, "7", std::nullopt, ""},
        AnswerCase{"maybe_single_that_is_text", Rows::MaybeSingle, 200, R"("x")", std::nullopt, ""},
        AnswerCase{"maybe_single_row_that_is_a_list", Rows::MaybeSingle, 200, "[[1]]", std::nullopt,
                   ""},
        AnswerCase{"maybe_single_object", Rows::MaybeSingle, 200, R"({"id":1})",
                   Json::parse(R"({"id":1})"), ""},
        AnswerCase{"many_that_is_an_object", Rows::Many, 200, R"({"id":1})", std::nullopt, ""},
        AnswerCase{"many_with_a_row_that_is_not_an_object", Rows::Many, 200, R"([{"id":1},3])",
                   std::nullopt, ""},
        AnswerCase{"write_without_body", Rows::Many, 201, "", Json(), ""},
        AnswerCase{"no_content", Rows::Many, 204, "", Json(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RpcAnswer, VoidIsNullAndAScalarComesAsItIs) {
  EXPECT_EQ(*rpcAnswer(HttpResponse{204, {}, ""}), Json());
  // Functions may return a bare value, so the check for objects that table answers go through does
  // not apply here.
  EXPECT_EQ(*rpcAnswer(HttpResponse{200, {}, R"("K7Q2MX9P")"}), Json("K7Q2MX9P"));
  // A body that is not JSON, such as an error page from a proxy, becomes an error instead of an
  // exception, even with status 200.
  const auto broken = rpcAnswer(HttpResponse{200, {}, "<html>"});
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().status, 200);
}

}  // namespace
}  // namespace trovik::community
