#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/host_commands.h"

namespace trovik::local {

// JSON text as sent: texts that are not valid UTF-8 are repaired, never a reason to fail.
std::string jsonText(const Json& value);

// Monotonic milliseconds: the age of the published state and every deadline of the server are
// measured on it.
using SteadyNow = std::function<std::int64_t()>;
std::int64_t realSteadyNow();

// The answer to one request: status and body (none: no body, as for 204), JSON unless the
// content type says otherwise, with any headers beyond the CORS ones every answer carries.
// An event stream answers with its head only; the connection then carries the server's events.
struct HttpAnswer {
  unsigned status = 200;
  std::optional<std::string> body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  bool eventStream = false;
  HttpAnswer(unsigned s, std::optional<std::string> b) : status(s), body(std::move(b)) {}
  HttpAnswer(unsigned s, const Json& b) : status(s), body(jsonText(b)) {}
  Json json() const { return body ? Json::parse(*body) : Json(); }
};

// Receives the answer of a request, at once or later (a command answers when the page does or
// its wait runs out). Called exactly once, on any thread.
using AnswerCallback = std::function<void(HttpAnswer)>;

}  // namespace trovik::local
