/*
 * A table test of the decision whether a link opens in the view, goes to the system or is refused.
 * Each row is a complete request with its expected action, so a new rule needs a new row and no
 * new test body. The request holds the address, where the link wants to open, whether a user's
 * click caused it and whether it belongs to the app's own origin.
 */
#include "host/lib/link_policy.h"

#include <gtest/gtest.h>

namespace trovik::host {
namespace {

struct LinkCase {
  // Also becomes the test's name suffix, so it must be unique in the table and hold just letters,
  // digits and underscores.
  const char* name;
  LinkRequest request;
  LinkAction expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure instead
// of the struct's raw bytes. It must therefore stay in the namespace of LinkCase.
void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}

class LinkPolicy : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkPolicy, DecidesWhereALinkGoes) {
  EXPECT_EQ(decideLink(GetParam().request), GetParam().expected);
}

using D = LinkDisposition;
using A = LinkAction;

// Rows are best read in pairs that differ in one field. An https address in a new tab goes to the
// system after a click, but is refused when a script opened it. The app's own address is followed
// in the same view, yet refused in a new tab even when clicked. A click does not help file,
// javascript or ftp addresses, nor one without a scheme.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkPolicy,
    ::testing::Values(
        LinkCase{"blank_target_https",
                 {"https://example.org/a", D::NewTab, true, false},
                 A::OpenInSystem},
        LinkCase{
            "blank_target_http", {"http://example.org", D::NewTab, true, false}, A::OpenInSystem},
        LinkCase{"blank_target_mailto", {"mailto:a@b.c", D::NewTab, true, false}, A::OpenInSystem},
        LinkCase{"blank_target_tel", {"tel:+441234", D::NewTab, true, false}, A::OpenInSystem},
        LinkCase{
            "upper_case_scheme", {"HTTPS://example.org", D::NewTab, true, false}, A::OpenInSystem},
        LinkCase{"ctrl_click",
                 {"https://example.org", D::NewBackgroundTab, true, false},
                 A::OpenInSystem},
        LinkCase{
            "shift_click", {"https://example.org", D::NewWindow, true, false}, A::OpenInSystem},
        LinkCase{"blank_target_file", {"file:///etc/passwd", D::NewTab, true, false}, A::Refuse},
        LinkCase{
            "blank_target_javascript", {"javascript:alert(1)", D::NewTab, true, false}, A::Refuse},
        LinkCase{
            "ctrl_click_ftp", {"ftp://example.org", D::NewBackgroundTab, true, false}, A::Refuse},
        LinkCase{
            "script_opened_window", {"https://example.org", D::NewTab, false, false}, A::Refuse},
        LinkCase{
            "blank_target_own_origin", {"trovik://ui/social", D::NewTab, true, true}, A::Refuse},
        LinkCase{
            "own_origin_in_view", {"trovik://ui/social", D::SameView, true, true}, A::FollowInView},
        LinkCase{
            "first_load", {"trovik://ui/index.html", D::SameView, false, true}, A::FollowInView},
        // The bridge never reaches an outside page: plain clicks away go to the system.
        LinkCase{"plain_click_outside",
                 {"https://example.org", D::SameView, true, false},
                 A::OpenInSystem},
        LinkCase{"script_redirect_outside",
                 {"https://example.org", D::SameView, false, false},
                 A::Refuse},
        LinkCase{"plain_click_file", {"file:///tmp/x", D::SameView, true, false}, A::Refuse},
        LinkCase{"no_scheme", {"example.org", D::NewTab, true, false}, A::Refuse}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovik::host
