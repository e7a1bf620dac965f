#pragma once

#include <cstdint>

#include "community/backend.h"
#include "core/host_commands.h"

namespace trovik::app {

// The remote control pane's rows as the page draws them, from what the backend answered:
// a key of remote_api_keys and a command of remote_commands. Pure, so the backend-answer fuzz
// target reads them.
Json keyRow(const Json& key, std::int64_t nowMs);
Json activityRow(const Json& command, std::int64_t nowMs);
// The pane draws rows, which are objects: a list holding anything else (or no list at all)
// is an answer it cannot read.
community::BackendResult<Json> rowList(community::BackendResult<Json> answer);

}  // namespace trovik::app
