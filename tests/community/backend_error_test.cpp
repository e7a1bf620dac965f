/*
 * Checks how failed backend calls become one BackendError, whatever shape the answer had. A table
 * of HTTP responses goes through errorFromResponse, a call that got no answer through
 * transportError, and isRejectedToken judges finished errors by status, code and message. Expected
 * errors are written by position: message, details, hint, code, status.
 */
#include "community/backend_error.h"

#include <gtest/gtest.h>

namespace trovik::community {
namespace {

struct ErrorCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  HttpResponse response;
  BackendError expected;
};

class ErrorFromResponse : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorFromResponse, ReadsEveryBodyForm) {
  EXPECT_EQ(errorFromResponse(GetParam().response), GetParam().expected);
}

// The forms name their text and code differently. In auth_unversioned the numeric code 422 gives
// way to error_code; in error_alone_is_the_message the lone error field fills the message and the
// code stays empty. A null hint reads as an empty string. Without a JSON body the message is built
// from the status, 502, and the code comes from the header.
INSTANTIATE_TEST_SUITE_P(
    Forms, ErrorFromResponse,
    ::testing::Values(
        ErrorCase{"rest",
                  {409,
                   {},
                   R"({"code":"23505","details":"Key (id)=(1) already exists.","hint":null,)"
                   R"("message":"duplicate key value violates unique constraint \"t_pkey\""})"},
                  {R"(duplicate key value violates unique constraint "t_pkey")",
                   "Key (id)=(1) already exists.", "", "23505", 409}},
        ErrorCase{
            "rest_hint",
            {404,
             {},
             R"({"code":"PGRST202","details":"Searched for the function","hint":)"
             R"("Perhaps you meant to call the function public.x","message":"Could not find"})"},
            {"Could not find", "Searched for the function",
             "Perhaps you meant to call the function public.x", "PGRST202", 404}},
        ErrorCase{
            "auth_versioned",
            {400, {}, R"({"code":"invalid_credentials","message":"Invalid login credentials"})"},
            {"Invalid login credentials", "", "", "invalid_credentials", 400}},
        ErrorCase{
            "auth_unversioned",
            {422,
             {},
             R"({"code":422,"error_code":"user_already_exists","msg":"User already registered"})"},
            {"User already registered", "", "", "user_already_exists", 422}},
        ErrorCase{
            "auth_oauth_form",
            {400, {}, R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})"},
            {"Invalid Refresh Token", "", "", "invalid_grant", 400}},
        ErrorCase{"function_form",
                  {429, {}, R"({"error":"rate_limited","message":"Daily limit reached."})"},
                  {"Daily limit reached.", "", "", "rate_limited", 429}},
        ErrorCase{"error_alone_is_the_message",
                  {401, {}, R"({"error":"API key is missing"})"},
                  {"API key is missing", "", "", "", 401}},
        ErrorCase{"code_from_header_and_not_json",
                  {502, {{"X-SB-Error-Code", "unexpected_failure"}}, "<html>Bad gateway</html>"},
                  {"The backend answered with status 502.", "", "", "unexpected_failure", 502}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransportError, IsStatusZeroWithTheTransportsText) {
  EXPECT_EQ(transportError("Connection refused"),
            (BackendError{"Connection refused", "", "", "", 0}));
}

TEST(RejectedToken, OnlyA401ForTheToken) {
  EXPECT_TRUE(isRejectedToken({"JWT expired", "", "", "PGRST303", 401}));
  EXPECT_TRUE(isRejectedToken({"JWT expired", "", "", "", 401}));
  // The message says nothing about a token here, so the code is enough.
  EXPECT_TRUE(isRejectedToken({"bad", "", "", "PGRST301", 401}));
  // Status 401 is not enough: a denied permission does not count as a rejected token.
  EXPECT_FALSE(isRejectedToken({"permission denied for table t", "", "", "42501", 401}));
  EXPECT_FALSE(isRejectedToken({"JWT expired", "", "", "PGRST303", 403}));
}

}  // namespace
}  // namespace trovik::community
