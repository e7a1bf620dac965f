#pragma once

#include <string>
#include <string_view>

// Where a link the page asks to follow goes: inside the web view, to the system's browser
// or mail program, or nowhere.
namespace trovik::host {

enum class LinkAction { FollowInView, OpenInSystem, Refuse };

// How the web engine asked for the address.
enum class LinkDisposition {
  SameView,          // a plain navigation of the page itself
  NewTab,            // primary click on a link with target "_blank" (or window.open)
  NewBackgroundTab,  // link clicked with Ctrl held
  NewWindow,         // link clicked with Shift held
};

struct LinkRequest {
  std::string url;
  LinkDisposition disposition = LinkDisposition::SameView;
  bool userInitiated = false;  // a click, not a script on its own
  bool appOrigin = false;      // the address is on the page's own origin
};

// The schemes handed to the system: "http", "https", "mailto", "tel" (any letter case).
bool isSystemScheme(std::string_view url);

// A click with target "_blank", Ctrl or Shift on an http, https, mailto or tel address
// opens in the system; other schemes and script-opened windows are refused. The page itself
// never leaves its own origin: the bridge must not be handed to an outside page, so a plain
// navigation elsewhere goes to the system (for those schemes) or is refused.
LinkAction decideLink(const LinkRequest& request);

}  // namespace trovik::host
