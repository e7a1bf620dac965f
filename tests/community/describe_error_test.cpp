#include "community/describe_error.h"

#include <gtest/gtest.h>

namespace trovik::community {
namespace {

struct Case {
  BackendError error;
  const char* text;
};

TEST(DescribeError, JoinsWhatTheBackendSaid) {
  const Case cases[] = {
      {{"Invalid login credentials", "", "", "", 400}, "Invalid login credentials"},
      {{"permission denied", "", "", "42501", 403}, "permission denied (42501)"},
      {{"duplicate key", "Key (id)=(1) already exists.", "", "23505", 409},
       "duplicate key — Key (id)=(1) already exists. (23505)"},
      {{"Could not find the table", "", "Perhaps you meant 'public.x'", "PGRST205", 404},
       "Could not find the table — Perhaps you meant 'public.x' (PGRST205)"},
      // Details that repeat the message are not repeated.
      {{"same", "same", "", "", 0}, "same"},
      {{"", "only details", "a hint", "", 0}, "only details — a hint"},
      // Nothing readable: the error as JSON, or a plain sentence when there is nothing.
      {{"", "", "", "PGRST116", 406}, R"({"code":"PGRST116","status":406})"},
      {{}, "Something went wrong."},
  };
  for (const auto& c : cases) EXPECT_EQ(describeError(c.error), c.text) << c.text;
}

TEST(DescribeError, TextStaysAsItIs) {
  EXPECT_EQ(describeError("Not signed in."), "Not signed in.");
  EXPECT_EQ(describeError(std::string_view("")), "");
}

}  // namespace
}  // namespace trovik::community
