#pragma once

#include <string_view>

namespace trovik::local {

// The stream overlay page, built with the page and compiled in (trovik_overlay_page): one
// self-contained HTML file for GET /overlay.
std::string_view overlayPage();

}  // namespace trovik::local
