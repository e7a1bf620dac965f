/*
 * Converts a window's saved state to JSON text and back, and builds the configuration folder's
 * path, all from its arguments without touching files or the environment. Writer and reader must
 * agree on the member names.
 */
#include "host/lib/window_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace trovik::host {

using Json = nlohmann::json;

std::string serializeWindowState(std::string_view label, const WindowState& state) {
  Json window{{"x", state.x},
              {"y", state.y},
              {"width", state.width},
              {"height", state.height},
              {"maximized", state.maximized}};
  return Json{{std::string(label), window}}.dump(2) + "\n";
}

std::optional<WindowState> parseWindowState(std::string_view text, std::string_view label) {
  // With exceptions off, malformed text yields a discarded value, which fails the object test
  // below.
  const Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  const auto window = doc.find(std::string(label));
  if (window == doc.end() || !window->is_object()) return std::nullopt;
  const auto integer = [&](const char* name) -> std::optional<int> {
    const auto it = window->find(name);
    if (it == window->end() || !it->is_number_integer()) return std::nullopt;
    const auto v = it->get<std::int64_t>();
    // Tested before narrowing: 3'000'000'000 fits 64 bits but not an int, and makes the whole
    // state none.
    if (v < -1'000'000 || v > 1'000'000) return std::nullopt;
    return static_cast<int>(v);
  };
  const auto x = integer("x"), y = integer("y"), w = integer("width"), h = integer("height");
  const auto maximized = window->find("maximized");
  if (!x || !y || !w || !h || maximized == window->end() || !maximized->is_boolean())
    return std::nullopt;
  // A saved 200 by 900 comes back as 320 by 900; the position is not adjusted.
  return WindowState{*x, *y, std::max(*w, MIN_WIDTH), std::max(*h, MIN_HEIGHT),
                     maximized->get<bool>()};
}

// Trailing slashes are trimmed: "/cfg//" with "app" gives "/cfg/app".
std::string configFolder(const char* xdgConfigHome, const char* home, std::string_view identifier) {
  std::string base;
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
    base = xdgConfigHome;
  else
    base = std::string(home != nullptr ? home : "") + "/.config";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/" + std::string(identifier);
}

}  // namespace trovik::host
