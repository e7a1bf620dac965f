/*
 * Connects the page to one RemotePaneModel: commands call the model's methods, and its change
 * listener publishes the new state as an event. The handlers hold a reference to the model, so it
 * must outlive their use. Failures of the model's requests reach the page through the error in
 * that state, not as failed commands.
 */
#include "app/social/remote_pane_commands.h"

#include "app/page_commands.h"

namespace trovik::app {
void registerRemotePaneCommands(CommandTable& table, RemotePaneModel& model) {
  model.setChangeListener(emitOnChange(table, EVENT_REMOTE_STATE, model));
  const auto add = [&table](const char* name, PageHandler handler) {
    table.add(name, pageArgs(name), std::move(handler));
  };
  add(CMD_REMOTE_PANE_OPEN, [&model](Json) -> Task<CommandResult> {
    model.open();
    // Taken after open(), so the answer has the current switches; lists and counts that arrive
    // later come with the event.
    co_return model.toJson();
  });
  add(CMD_REMOTE_PANE_CLOSE, plainCommand([&model](const Json&) { model.close(); }));
  add(CMD_REMOTE_REFRESH, [&model](Json) -> Task<CommandResult> {
    co_await model.refresh();
    co_return Json(nullptr);
  });
  add(CMD_REMOTE_SET_ACK,
      plainCommand([&model](const Json& a) { model.setAck(a["on"].get<bool>()); }));
  // Switching on without the acknowledgement changes nothing, and the model reports no error for
  // it; the same holds for the local switch.
  add(CMD_REMOTE_SET_CLOUD,
      plainCommand([&model](const Json& a) { model.setCloud(a["on"].get<bool>()); }));
  add(CMD_REMOTE_SET_LOCAL,
      plainCommand([&model](const Json& a) { model.setLocal(a["on"].get<bool>()); }));
  add(CMD_REMOTE_CREATE_KEY, [&model](Json args) -> Task<CommandResult> {
    std::string name = args["name"].get<std::string>();
    std::string scope = args["scope"].get<std::string>();
    // False covers a refused request, a failed one and a key whose pane closed meanwhile.
    const bool made = co_await model.createKey(std::move(name), std::move(scope));
    co_return Json(made);
  });
  add(CMD_REMOTE_REVOKE_KEY, [&model](Json args) -> Task<CommandResult> {
    std::string id = args["id"].get<std::string>();
    co_await model.revokeKey(std::move(id));
    co_return Json(nullptr);
  });
  add(CMD_REMOTE_FORGET_FRESH_KEY, plainCommand([&model](const Json&) { model.forgetFreshKey(); }));
}

}  // namespace trovik::app
