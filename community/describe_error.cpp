/*
 * Builds the text shown for a failure, falling back to JSON or a fixed sentence when no readable
 * part exists.
 */
#include "community/describe_error.h"

#include <vector>

namespace trovik::community {

std::string describeError(const BackendError& error) {
  std::vector<std::string> parts;
  if (!error.message.empty()) parts.push_back(error.message);
  // Details that repeat the message are dropped: message A, details A, hint B and code C give "A —
  // B (C)".
  if (!error.details.empty() && error.details != error.message) parts.push_back(error.details);
  if (!error.hint.empty()) parts.push_back(error.hint);
  if (!parts.empty()) {
    std::string text = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) text += " — " + parts[i];
    if (!error.code.empty()) text += " (" + error.code + ")";
    return text;
  }
  // Nothing readable: what there is, as JSON.
  Json shown = Json::object();
  if (!error.code.empty()) shown["code"] = error.code;
  if (error.status != 0) shown["status"] = error.status;
  // Reached when the error has no text, code or status.
  if (shown.empty()) return "Something went wrong.";
  return shown.dump();
}

std::string describeError(std::string_view text) {
  return std::string(text);
}

}  // namespace trovik::community
