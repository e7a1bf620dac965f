/*
 * Binds the page's social commands to the SocialModel. State reaches the page through the change
 * event, so most handlers answer null or a boolean once the model is done. The handlers keep a
 * reference to the model, which must therefore live as long as the table can call them.
 */
#include "app/social/social_commands.h"

#include "app/page_commands.h"
#include "community/describe_error.h"

namespace trovik::app {
void registerSocialCommands(CommandTable& table, SocialModel& model) {
  model.setChangeListener(emitOnChange(table, EVENT_SOCIAL_STATE, model));
  // Captures the table by reference, which is enough because add is not used after this function
  // returns.
  const auto add = [&table](const char* name, PageHandler handler) {
    table.add(name, pageArgs(name), std::move(handler));
  };
  add(CMD_SOCIAL_GET_STATE, [&model](Json) -> Task<CommandResult> { co_return model.toJson(); });
  add(CMD_SOCIAL_TURN_ON, [&model](Json) -> Task<CommandResult> {
    co_await model.turnOn();
    co_return Json(nullptr);
  });
  add(CMD_SOCIAL_RETRY, plainCommand([&model](const Json&) { model.retry(); }));
  add(CMD_SOCIAL_SHOW_RESTORE, plainCommand([&model](const Json&) { model.showRestore(); }));
  add(CMD_SOCIAL_BACK, plainCommand([&model](const Json&) { model.back(); }));
  add(CMD_SOCIAL_SIGN_IN, [&model](Json args) -> Task<CommandResult> {
    const bool signedIn = co_await model.signIn(args["code"].get<std::string>());
    // False covers both a refused attempt and a failed one; the error text, if there is one, is in
    // the model's state.
    co_return Json(signedIn);
  });
  add(CMD_SOCIAL_CODE_SAVED, plainCommand([&model](const Json&) { model.codeSaved(); }));
  add(CMD_SOCIAL_SET_PRIVACY, [&model](Json args) -> Task<CommandResult> {
    std::string field = args["field"].get<std::string>();
    // The result says whether the switch name exists, not whether it was saved: a failed save
    // still answers null here and shows up in the state's error. field is passed as a copy because
    // the message below needs it after the await.
    const bool known = co_await model.setPrivacy(field, args["on"].get<bool>());
    if (!known) co_return fail("Unknown privacy switch: " + field);
    co_return Json(nullptr);
  });
  add(CMD_SOCIAL_SET_TAB, [&model](Json args) -> Task<CommandResult> {
    const std::string tab = args["tab"].get<std::string>();
    if (!model.setTab(tab)) co_return fail("Unknown tab: " + tab);
    co_return Json(nullptr);
  });
  add(CMD_SOCIAL_RECOVERY_CODE, [&model](Json) -> Task<CommandResult> {
    community::BackendResult<std::optional<std::string>> code = co_await model.recoveryCode();
    // The model has already put this error in its own error line; failing the command as well lets
    // the page tell a failed read from a missing code, which answers null.
    if (!code.ok()) co_return fail(community::describeError(code.error()));
    co_return code->has_value() ? Json(**code) : Json();
  });
  add(CMD_SOCIAL_SIGN_OUT, [&model](Json) -> Task<CommandResult> {
    co_await model.signOut();
    co_return Json(nullptr);
  });
  add(CMD_SOCIAL_DELETE_ACCOUNT, [&model](Json) -> Task<CommandResult> {
    const bool deleted = co_await model.deleteAccount();
    co_return Json(deleted);
  });
  add(CMD_SOCIAL_REPORT_ERROR, plainCommand([&model](const Json& args) {
        model.reportError(args["text"].get<std::string>());
      }));
}

}  // namespace trovik::app
