#pragma once

#include <optional>
#include <string>

#include "community/backend.h"
#include "core/host_commands.h"
#include "core/task.h"

namespace trovik::community {

// The user's latest display-name request ("pending", "rejected" or reviewed otherwise).
struct NameRequest {
  std::string requestedName;
  std::string status;
  std::string rejectReason;
  std::string createdAt;
  std::string reviewedAt;
  bool operator==(const NameRequest&) const = default;
};

inline constexpr int DISPLAY_NAME_MAX = 20;

// The error text for a name the reviewer will not see, none for a valid one: 3 to 20
// characters after trimming, ASCII letters, digits, space, ".", "_" and "-" only, no two
// spaces in a row (tested in that order).
std::optional<std::string> validateDisplayName(const std::string& text);

// None without a user or without a request.
Task<BackendResult<std::optional<NameRequest>>> loadNameRequest(Backend& backend);
// Validates, stores the trimmed name as a fresh pending request and reads it back.
Task<BackendResult<NameRequest>> requestDisplayName(Backend& backend, std::string text);

Json toJson(const NameRequest& request);

}  // namespace trovik::community
