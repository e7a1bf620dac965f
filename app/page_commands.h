#pragma once

#include <functional>
#include <memory>

#include "app/page_contract.h"
#include "core/command_table.h"

// Small pieces the page command registrations share.
namespace trovik::app {

using PageHandler = std::function<Task<CommandResult>(Json)>;

// A command that acts at once and answers null.
inline PageHandler plainCommand(std::function<void(const Json&)> action) {
  return [action = std::move(action)](Json args) -> Task<CommandResult> {
    action(args);
    co_return Json(nullptr);
  };
}

// The change listener of a model that draws from toJson(): emits `event` with the new state,
// only when it differs from the last one emitted.
template <typename Model>
std::function<void()> emitOnChange(CommandTable& table, const char* event, Model& model) {
  auto last = std::make_shared<Json>(model.toJson());
  return [&table, &model, event, last] {
    Json now = model.toJson();
    if (now == *last) return;
    *last = now;
    table.emit(event, now);
  };
}

}  // namespace trovik::app
