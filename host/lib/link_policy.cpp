/*
 * Decides from the request alone, with no state and no side effects; the caller carries out the
 * answer. Only an address on the page's own origin, asked for in the same view, stays inside.
 */
#include "host/lib/link_policy.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace trovik::host {

bool isSystemScheme(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  // "HTTPS:" followed by anything compares as "https"; text without a colon has already been
  // turned away.
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 4> allowed{"http", "https", "mailto", "tel"};
  return std::find(allowed.begin(), allowed.end(), scheme) != allowed.end();
}

LinkAction decideLink(const LinkRequest& request) {
  if (request.disposition == LinkDisposition::SameView) {
    if (request.appOrigin) return LinkAction::FollowInView;
    // A clicked "mailto:" address opens in the system, while the same navigation started by a
    // script is refused.
    return request.userInitiated && isSystemScheme(request.url) ? LinkAction::OpenInSystem
                                                                : LinkAction::Refuse;
  }
  if (!request.userInitiated) return LinkAction::Refuse;
  return isSystemScheme(request.url) ? LinkAction::OpenInSystem : LinkAction::Refuse;
}

}  // namespace trovik::host
