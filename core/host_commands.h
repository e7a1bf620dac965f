#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.h"
#include "core/subscription.h"
#include "core/task.h"

namespace trovik {

// Ordered: members keep the order they were added in, as outside readers see them.
using Json = nlohmann::ordered_json;
// A host command's answer: its JSON result, or its one plain error text.
using CommandResult = Result<Json>;
using EventHandler = std::function<void(const Json& payload)>;

// The host command table as the core sees it: named commands taking one JSON object, and
// named events ("ble:notify") with a JSON payload.
class HostCommands {
 public:
  virtual ~HostCommands() = default;
  virtual Task<CommandResult> invoke(std::string name, Json args) = 0;
  virtual Subscription listen(std::string event, EventHandler handler) = 0;
};

}  // namespace trovik
