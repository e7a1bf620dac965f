#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "rig/rig_state.h"
#include "rig/share_code.h"

namespace trovik::app {

inline constexpr std::string_view SHARE_INVALID_CODE =
    "Invalid code — check it was copied correctly";
inline constexpr std::string_view SHARE_NO_PROFILES = "No profiles found in this code";

// One line of the share dialog: "P" + slot, then the detail ("482°F · Custom [400°F/0s,
// 450°F/15s] · 30s").
struct ShareRow {
  int slot = 0;
  std::string detail;
  bool operator==(const ShareRow&) const = default;
};

// The detail of a profile: temperature and unit, " · ", the mode name (codes outside the
// list read "Steady") with a Custom profile's curve in brackets, " · ", the hold time and "s".
std::string profileDetail(int tempF, int modeCode, int holdSeconds, const rig::Curve& curve,
                          bool celsius);

// The five export lines from the rig's profiles (500 °F, Steady and 30 s where missing).
std::vector<ShareRow> shareExportRows(const rig::RigState& state, bool celsius);
// The code of the ticked slots; the others are left empty.
std::string shareExportCode(const rig::RigState& state, const std::set<int>& ticked);

// The profiles of a pasted code (trimmed first), or the dialog's message when it has none.
Result<std::vector<rig::SharedProfile>> previewShareCode(std::string_view text);
std::vector<ShareRow> previewRows(const std::vector<rig::SharedProfile>& profiles, bool celsius);

}  // namespace trovik::app
