// The page commands of the settings and lights sheets and of the window around the screens.
#include "app/page_contract.h"
#include "app/settings/app_settings_json.h"
#include "app/shell/app_model.h"
#include "rig/light_modes.h"

namespace trovik::app {
namespace {

// Turns the offer into plain values for the page. A theme carries a list of colors and its
// disabled flag, while a solid mode has one color and no such flag.
Json lightsOfferJson(const rig::LightsSheetOffer& offer) {
  Json solid = Json::array();
  for (const rig::LightMode* m : offer.solid)
    solid.push_back({{"value", m->value}, {"name", m->name}, {"color", m->color}});
  Json themes = Json::array();
  for (const rig::LightSheetRow& row : offer.themes) {
    Json colors = Json::array();
    for (const auto c : row.mode->colors) colors.push_back(c);
    themes.push_back({{"value", row.mode->value},
                      {"name", row.mode->name},
                      {"colors", colors},
                      {"disabled", row.disabled}});
  }
  return {{"solid", solid}, {"themes", themes}, {"showFirmwareNote", offer.showFirmwareNote}};
}

// A name as the rig takes it: trimmed and cut to its 29 characters (not bytes).
std::string deviceNameForRig(const std::string& name) {
  const auto begin = name.find_first_not_of(" \t\r\n");
  // A name of nothing but blanks becomes empty, which the command below refuses.
  if (begin == std::string::npos) return {};
  const auto end = name.find_last_not_of(" \t\r\n");
  std::string trimmed = name.substr(begin, end - begin + 1);
  std::size_t chars = 0;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    // In UTF-8 every byte after the first of a character has the form 10xxxxxx, so only the other
    // bytes start one. The cut falls on the first byte of the character after the 29th and never
    // splits one: thirty times "é", at two bytes each, stops at byte 58 and keeps 29 characters.
    const bool startsChar = (static_cast<unsigned char>(trimmed[i]) & 0xC0) != 0x80;
    if (startsChar && chars++ == rig::RigService::MAX_NAME_CHARS) return trimmed.substr(0, i);
  }
  return trimmed;
}

}  // namespace

void AppModel::addSettingsCommands() {
  // The handlers are coroutine lambdas, whose captures live in the lambda object and not in the
  // coroutine's frame. The table's copy must therefore stay alive while a handler is suspended, as
  // the one for the device name uses the model again after its wait.
  const auto add = [this](const char* name, CommandHandler handler) {
    commands_.add(name, pageArgs(name), std::move(handler));
  };
  add(CMD_SETTINGS_WRITE, [this](Json args) -> Task<CommandResult> {
    // Null is a valid value here; an empty result means a JSON type that no setting takes. With
    // both arguments wrong, the unknown field is the error reported.
    const auto field = parseSettingField(args["field"].get<std::string>());
    const auto value = settingValueFromJson(args["value"]);
    if (!field) co_return fail("Unknown setting " + args["field"].get<std::string>());
    if (!value) co_return fail("A setting takes a boolean, a whole number, a text or null");
    settings_.write(*field, *value);
    co_return settingsToJson(settings_.read());
  });
  add(CMD_SETTINGS_SET_AUTO_CONNECT, [this](Json args) -> Task<CommandResult> {
    const bool on = args["on"].get<bool>();
    settings_.write(AppSetting::AutoConnect, on);
    // The hint is asked for only when auto-connect is switched on and the rig service has no
    // permissions backend; switching off never shows it.
    co_return Json{{"showInfo", on && !rig_.hasPermissionsBackend()}};
  });
  add(CMD_SETTINGS_SET_LOW_BATTERY, [this](Json args) -> Task<CommandResult> {
    const bool on = args["on"].get<bool>();
    settings_.write(AppSetting::LowBatteryEnabled, on);
    // Switching the warning on also takes back an earlier dismissal; switching it off leaves that
    // mark as it is.
    if (on) settings_.write(AppSetting::LowBatteryDismissed, false);
    co_return settingsToJson(settings_.read());
  });
  add(CMD_SETTINGS_SET_WARN_AT, [this](Json args) -> Task<CommandResult> {
    // The stored threshold can differ from the percentage sent, so the answer is the settings as
    // read back.
    settings_.write(AppSetting::LowBatteryThreshold, clampThreshold(args["percent"]));
    co_return settingsToJson(settings_.read());
  });
  add(CMD_RIG_SET_HAPTIC, [this](Json args) -> Task<CommandResult> {
    co_return Json(co_await rig_.setHaptic(args["on"].get<bool>()));
  });
  add(CMD_RIG_SET_AUTO_SHUT_OFF, [this](Json args) -> Task<CommandResult> {
    co_return Json(co_await rig_.setAutoShutOff(args["minutes"].get<int>()));
  });
  add(CMD_RIG_SET_BRIGHTNESS, [this](Json args) -> Task<CommandResult> {
    // Advanced Stealth keeps the light off; the sheet's controls are disabled meanwhile.
    if (settings_.read().advancedStealth) co_return Json(false);
    co_return Json(co_await rig_.setBrightness(args["percent"].get<int>()));
  });
  add(CMD_RIG_SET_LIGHT_MODE, [this](Json args) -> Task<CommandResult> {
    co_return Json(co_await rig_.setLightMode(args["value"].get<int>()));
  });
  add(CMD_RIG_SET_DEVICE_NAME, [this](Json args) -> Task<CommandResult> {
    // The name is a local of the coroutine, so it is still there after the wait for the rig.
    std::string name = deviceNameForRig(args["name"].get<std::string>());
    if (name.empty()) co_return fail("A device name needs at least one character");
    // The answer is the name as written, so the page shows the host's cut, not its own.
    const bool written = co_await rig_.setDeviceName(name);
    // The page can tell three outcomes apart: an error for an empty name, false for a write that
    // failed, and the name itself on success. The shell takes the name over only in the last case,
    // so a refused one never reaches its state.
    if (!written) co_return Json(false);
    shell_.deviceNameWritten(name);
    co_return Json(name);
  });
  add(CMD_LIGHTS_OFFER, [this](Json) -> Task<CommandResult> {
    // Worked out anew at each call, because the offer depends on the firmware date of the rig
    // linked at that moment.
    co_return lightsOfferJson(rig::lightsSheetOffer(rig::linkFirmwareDate(rig_.getState())));
  });
  add(CMD_SHELL_SET_VIEW, [this](Json args) -> Task<CommandResult> {
    const auto view = parseView(args["view"].get<std::string>());
    if (!view) co_return fail("Unknown view " + args["view"].get<std::string>());
    shell_.setView(*view);
    // Runs at each request for the Social view, also when it is already open. An unknown view has
    // failed above, so the view stays unchanged then.
    if (*view == View::Social) social_.enter();
    co_return Json(nullptr);
  });
  add(CMD_SHELL_SET_NAV_HIDDEN, [this](Json args) -> Task<CommandResult> {
    shell_.setNavHidden(args["hidden"].get<bool>());
    co_return Json(nullptr);
  });
}

}  // namespace trovik::app
