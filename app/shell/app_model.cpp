/*
 * Builds the application's parts, joins them through callbacks and answers the page's commands.
 * The constructor wires the listeners and registers the commands; start() must follow, because it
 * subscribes to the settings and starts the alerts, the notices, the shell and the hub. A rig
 * patch enters through the one state callback and goes from there to the page and to the parts
 * that follow the rig. A settings command writes to the store, and the subscription made in
 * start() carries the change on to auto-connect, the settings sync and the page.
 */
#include "app/shell/app_model.h"

#include "app/alerts/alerts_commands.h"
#include "app/curve/curve_commands.h"
#include "app/page_commands.h"
#include "app/page_contract.h"
#include "app/settings/app_settings_json.h"
#include "app/settings/settings_sync_commands.h"
#include "app/social/community_switch.h"
#include "app/social/leaderboard_commands.h"
#include "app/social/remote_pane_commands.h"
#include "app/social/social_commands.h"
#include "rig/rig_state_json.h"

namespace trovik::app {

namespace {

// Without a notice the "text" key is still sent, as null, so the page can tell a cleared notice
// from a missing field.
Json noticeJson(const std::optional<std::string>& text) {
  return {{"text", text ? Json(*text) : Json(nullptr)}};
}

}  // namespace

// Members are built in the order the header declares them, not in the order of this list. Several
// callbacks reach members that are built later: the command context asks rigs_ for names, and the
// shell's change hook calls settingsSync_ and rigs_. No part may therefore call such a hook from
// its own constructor, and moving a member in the header needs a check of the callbacks that use
// it.
AppModel::AppModel(Clock& clock, CommandTable& commands, PreferenceStore& prefs,
                   RandomSource& random, Logger& log, Notifier& notifier, UpdateService& updates,
                   Community community)
    : commands_(commands),
      prefs_(prefs),
      history_(clock),
      settings_(prefs, log),
      chooser_(clock),
      rig_(clock, commands, chooser_, prefs, log),
      flow_(clock, {[this] { rig_.stopBackgroundScan(); }, [this] { rig_.startBackgroundScan(); },
                    [this](rig::DeviceType type) { return rig_.connect(type); },
                    [this] { return rig_.getState().connected; },
                    [this] { return settings_.read().autoConnect; }}),
      holds_(prefs, clock),
      curveCopy_(prefs),
      controls_(rig_),
      controller_(clock, controls_, holds_, commands,
                  {.stealth = [this] { return settings_.read().advancedStealth; }}),
      flags_(prefs),
      commandContext_(
          rig_, holds_,
          {.stealth = [this] { return settings_.read().advancedStealth; },
           .setStealth = [this](bool on) { settings_.write(AppSetting::AdvancedStealth, on); },
           .cleaning = [this] { return controller_.cleaning(); },
           .profileNames = [this]() -> automation::ProfileNames {
             // No list at all is passed on as no list, while a single missing name becomes an
             // empty text. That keeps every name at its position: "A", missing, "C" becomes "A",
             // "", "C", where skipping the gap would move "C" to the second place.
             std::optional<community::ProfileNames> names = rigs_.names().names();
             if (!names) return std::nullopt;
             std::vector<std::string> texts;
             for (const auto& name : *names) texts.push_back(name.value_or(""));
             return texts;
           }}),
      accounts_(community.backend, prefs, community.secrets, random, community.settings),
      remote_(community.backend, clock, random, log),
      hub_(clock, commands, prefs, random, log, flags_, commandContext_),
      alerts_({clock, commands, settings_, prefs, notifier, updates, log}),
      notices_(settings_, notifier, [this] { return controller_.displayUnit(); }),
      homeAssistant_(prefs, community.secrets, log),
      shell_(clock, prefs, rig_, settings_,
             {.connecting = [this] { return flow_.connecting(); },
              .readCommunityOn = [this] { return readCommunityOn(prefs_); },
              .setCommunityOn = [this](bool on) { hub_.setCommunityOn(on); },
              .changed =
                  [this](const Json& state) {
                    // The counter goes along with the flag because leaving the Social view raises
                    // it even when the switch reads the same as before. A step from on with 3 to
                    // on with 4 is thus still visible to the sync and the rigs.
                    commands_.emit(EVENT_SHELL_STATE, state);
                    settingsSync_.communityChanged(shell_.communityOn(), shell_.communityRefresh());
                    rigs_.communityRefresh(shell_.communityOn(), shell_.communityRefresh());
                  }}),
      settingsSync_(
          clock, community.backend, settings_, prefs, log,
          {.enabled =
               [this] {
                 // Both conditions are read afresh at each call, so nothing has to be told when
                 // one of them changes. Only the stored text "1" counts as on; a missing key or
                 // another text means off.
                 return shell_.communityOn() &&
                        prefs_.get(SETTINGS_SYNC_KEY) == std::optional<std::string>("1");
               },
           .changed =
               [this] { commands_.emit(EVENT_SETTINGS_SYNC_STATE, settingsSync_.toJson()); }}),
      social_(prefs, community.backend, accounts_),
      remotePane_({clock, commands, prefs, random, flags_, remote_}),
      rigs_({.clock = clock,
             .log = log,
             .prefs = prefs,
             .backend = community.backend,
             .state = [this]() -> const rig::RigState& { return rig_.getState(); },
             .communityOn = [this] { return shell_.communityOn(); },
             .supportOpen = [this] { return alerts_.supportPromptOpen(); },
             .activity = social_.activity(),
             .noteSync = [this](const std::string& line) { history_.note(line); }}),
      profile_({.clock = clock,
                .backend = community.backend,
                .state = [this]() -> const rig::RigState& { return rig_.getState(); },
                .write =
                    [this, &clock](ProfileWrite write) {
                      // The clock is captured by reference and used long after the constructor
                      // returns, so the caller's clock has to outlive this model.
                      return writeProfileAndVerify(clock, controls_, holds_, std::move(write));
                    },
                .reloadIdentity = [this] { return social_.reloadIdentity(); },
                .activity = social_.activity(),
                .loadRigs = [this] { return rigs_.pane().load(); }}),
      board_(community.backend) {
  // The page gets the bare patch first, then the parts that derive something from it. Those that
  // need more than the changed fields are handed the full record or read it from the rig service
  // themselves.
  rig_.setStateCallback([this](const rig::RigStatePatch& patch) {
    commands_.emit(EVENT_RIG_PATCH, rig::patchToJson(patch));
    noteLink(patch);
    controller_.onPatch(patch, rig_.getState());
    alerts_.onRigChange(patch, rig_.getState());
    notices_.onRigChange(rig_.getState());
    shell_.linkChanged(patch);
    rigs_.onPatch(patch);
    profile_.onRigChange();
  });
  hub_.setNoticeListener([this](const std::optional<std::string>& text) {
    commands_.emit(EVENT_AUTOMATION_NOTICE, noticeJson(text));
  });
  chooser_.setChangeListener([this] { commands_.emit(EVENT_CHOOSER_STATE, chooserJson()); });
  // The connecting flag is no part of a rig patch, so the shell has to be told here as well.
  // Without this call the connection key and the overlay would not notice that a connect began or
  // returned until the next patch came in.
  flow_.setChangeListener([this] {
    commands_.emit(EVENT_CONNECT_STATE, flow_.toJson());
    shell_.linkChanged();
  });
  addCommands();
  addSettingsCommands();
  addCurveCommands(commands_, curveCopy_, rig_);
  addControllerCommands(commands_, controller_);
  registerAlertsCommands(commands_, alerts_);
  // The claim question waits while the support prompt is up.
  alerts_.setChangeListener([emit = emitOnChange(commands_, EVENT_ALERTS_STATE, alerts_), this] {
    emit();
    rigs_.supportChanged();
  });
  rigs_.registerCommands(commands_);
  profile_.registerCommands(commands_);
  registerLeaderboardCommands(commands_, board_);
  // Sync state and profile belong to the account, so both are dropped once it is signed out.
  social_.setSignedOutListener([this] {
    rigs_.clearSyncState();
    profile_.reset();
  });
  hub_.setRemoteService(&remote_);
  social_.setBeforeSignOut([this]() -> Task<void> { co_await hub_.endRemoteBeforeSignOut(); });
  registerSocialCommands(commands_, social_);
  registerRemotePaneCommands(commands_, remotePane_);
  registerSettingsSyncCommands(commands_, settingsSync_);
  homeAssistant_.registerCommands(commands_);
  homeAssistant_.setChangeListener(
      emitOnChange(commands_, EVENT_HOME_ASSISTANT_STATE, homeAssistant_));
  accounts_.setSettingsPush([this] { return settingsSync_.pushNow(); });
  accounts_.setSettingsHalt([this] { return settingsSync_.halt(); },
                            [this](bool rowDeleted) { settingsSync_.resume(rowDeleted); });
}

void AppModel::start() {
  // Applied before the subscription exists, so the stored value is the first one followed and
  // counts as the initial one.
  followAutoConnect(settings_.read().autoConnect);
  settingsChanges_ = settings_.subscribe([this](const AppSettings& s, SettingsSource source) {
    followAutoConnect(s.autoConnect);
    // The source is passed on so that the sync can tell a change that came from the account from
    // one made here; the page gets the same distinction as text.
    settingsSync_.settingsChanged(s, source);
    commands_.emit(EVENT_SETTINGS_CHANGED,
                   {{"settings", settingsToJson(s)},
                    {"source", source == SettingsSource::Remote ? "remote" : "local"}});
  });
  holds_.load();
  shell_.start();
  // Has to come after shell_.start(), which reads the stored switch that communityOn() returns,
  // and before hub_.start(), so that the hub starts with the right value.
  hub_.setCommunityOn(shell_.communityOn());
  hub_.start();
  alerts_.start();
  notices_.start();
}

// The rig service watches for the last rig while auto-connect is on; only a change of the
// setting starts or stops the background scan.
void AppModel::followAutoConnect(bool on) {
  // An unset value never equals a bool, so the first call always gets past this line. Later calls
  // come with every settings change, and those that leave auto-connect alone end here without
  // touching a running scan.
  if (autoConnectFollowed_ == on) return;
  const bool initial = !autoConnectFollowed_.has_value();
  autoConnectFollowed_ = on;
  rig_.setAutoConnectEnabled(on);
  // When the first value is off, there is no scan of ours to stop, so only the flag goes to the
  // rig service. Off at the start, then on, then off again gives: flag only, flag and scan start,
  // flag and scan stop.
  if (on)
    rig_.startBackgroundScan();
  else if (!initial)
    rig_.stopBackgroundScan();
}

// Only a change of the link counts: every status report repeats `connected`.
void AppModel::noteLink(const rig::RigStatePatch& patch) {
  // A patch without the field says nothing about the link and must not be read as a disconnect.
  if (!patch.connected) return;
  const bool now = *patch.connected;
  // The noted state starts as false, so a first report of "not connected" leaves no line in the
  // history.
  if (now == linkNoted_) return;
  linkNoted_ = now;
  const rig::RigState& state = rig_.getState();
  // The device type can still be unset when the link comes up, hence the fallback text.
  history_.note(now ? "rig connected: " + std::string(state.deviceType
                                                          ? rig::modelName(*state.deviceType)
                                                          : "unknown model")
                    : std::string("rig disconnected"));
}

Json AppModel::chooserJson() const {
  Json devices = Json::array();
  for (const auto& row : chooser_.rows()) {
    const auto signal = row.signal();
    // A row without a signal reading keeps its "signal" key with null, so all rows have the same
    // shape.
    devices.push_back({{"deviceId", row.deviceId},
                       {"name", row.label()},
                       {"signal", signal ? Json(std::string(*signal)) : Json(nullptr)}});
  }
  return {{"open", chooser_.isOpen()}, {"status", chooser_.status()}, {"devices", devices}};
}

// The handlers read their arguments without checks of their own and rely on the shape that
// pageArgs() declares under the same name. Changing an argument here means changing it in the page
// contract too.
void AppModel::addCommands() {
  const auto argsOf = [](const char* name) { return pageArgs(name); };
  commands_.add(CMD_RIG_GET_STATE, argsOf(CMD_RIG_GET_STATE), [this](Json) -> Task<CommandResult> {
    co_return rig::stateToJson(rig_.getState());
  });
  commands_.add(CMD_RIG_CONNECT, argsOf(CMD_RIG_CONNECT), [this](Json args) -> Task<CommandResult> {
    // Only an unknown type is a failed command. A connect that does not succeed answers plain
    // false, and so does one refused because another is still running; the error text for the page
    // travels in the connect state instead.
    const auto type = rig::parseDeviceType(args["deviceType"].get<std::string>());
    if (!type) co_return fail("Unknown device type " + args["deviceType"].get<std::string>());
    co_return Json(co_await flow_.run(*type));
  });
  commands_.add(CMD_RIG_DISCONNECT, argsOf(CMD_RIG_DISCONNECT),
                [this](Json) -> Task<CommandResult> {
                  co_await rig_.disconnect();
                  co_return Json(nullptr);
                });
  commands_.add(CMD_RIG_START_HEAT, argsOf(CMD_RIG_START_HEAT),
                [this](Json) -> Task<CommandResult> { co_return Json(co_await rig_.startHeat()); });
  commands_.add(CMD_RIG_STOP_HEAT, argsOf(CMD_RIG_STOP_HEAT),
                [this](Json) -> Task<CommandResult> { co_return Json(co_await rig_.stopHeat()); });
  // Gathers in one answer what the single events send piece by piece, so a page that has just
  // loaded can draw itself without waiting for a change. Each part comes from the function that
  // also builds its event, which keeps the shapes equal.
  commands_.add(CMD_UI_GET_STATE, argsOf(CMD_UI_GET_STATE), [this](Json) -> Task<CommandResult> {
    co_return Json{{"connect", flow_.toJson()},
                   {"chooser", chooserJson()},
                   {"notice", noticeJson(hub_.notice())},
                   {"shell", shell_.toJson()},
                   {"settings", settingsToJson(settings_.read())}};
  });
  commands_.add(CMD_ERROR_DISMISS, argsOf(CMD_ERROR_DISMISS), [this](Json) -> Task<CommandResult> {
    flow_.dismissError();
    co_return Json(nullptr);
  });
  // The null answer only confirms the pick. Whether the link comes up is told by the answer of the
  // connect command and by the connect state.
  commands_.add(CMD_CHOOSER_PICK, argsOf(CMD_CHOOSER_PICK),
                [this](Json args) -> Task<CommandResult> {
                  chooser_.choose(args["deviceId"].get<std::string>());
                  co_return Json(nullptr);
                });
  commands_.add(CMD_CHOOSER_CANCEL, argsOf(CMD_CHOOSER_CANCEL),
                [this](Json) -> Task<CommandResult> {
                  chooser_.cancel();
                  co_return Json(nullptr);
                });
}

}  // namespace trovik::app
