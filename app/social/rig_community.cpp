/*
 * Builds the registry, the sync, its schedule, the claim question, the pane and the profile names
 * on one set of dependencies, and passes events between them. Rig patches fan out through onPatch,
 * and changes of the community switch or refresh counter come in through communityRefresh. A
 * successful claim returns through claimed, which forces a sync and then restarts the schedule.
 * registerCommands joins the parts to the page: it sets their change listeners, so until it has
 * run the claim question has nobody to tell of a change.
 */
#include "app/social/rig_community.h"

#include "app/page_commands.h"

namespace trovik::app {

// Members are built in the order they are declared. d_ comes first because the others read from
// it, and registry_ comes before the sync, claim, pane and names parts that are handed it. The
// lambdas capture this and look up their targets when called, so the pane may refer to
// claim_.ask().
RigCommunity::RigCommunity(Deps deps)
    : d_(std::move(deps)),
      registry_(d_.backend, d_.prefs),
      sync_(d_.clock, d_.backend, d_.prefs, registry_),
      schedule_(d_.clock, d_.log,
                {.communityOn = d_.communityOn,
                 .state = d_.state,
                 .sync =
                     [this](rig::RigState s, community::SyncOptions o) {
                       return sync_.syncDevice(std::move(s), std::move(o));
                     },
                 .noted = d_.noteSync}),
      claim_(d_.clock, d_.backend, registry_,
             {.communityOn = d_.communityOn,
              .state = d_.state,
              .supportOpen = d_.supportOpen,
              .claimed = [this](std::int64_t connectionId) { claimed(connectionId); },
              .changed = {}}),
      pane_({.clock = d_.clock,
             .registry = registry_,
             .sync = sync_,
             .state = d_.state,
             .askClaim = [this] { claim_.ask(); },
             .activity = d_.activity}),
      names_({.clock = d_.clock,
              .backend = d_.backend,
              .prefs = d_.prefs,
              .registry = registry_,
              .state = d_.state,
              .communityOn = d_.communityOn}) {
  // After sign-out, account deletion, removing a rig and fixing its stats.
  sync_.setProfileNameCacheClear([this] {
    // Cleared before the reload, so that the names are not loaded while the old cache is still
    // stored.
    community::clearProfileNameCache(d_.prefs);
    names_.reload();
  });
}

void RigCommunity::onPatch(const rig::RigStatePatch& patch) {
  schedule_.onPatch(patch);
  claim_.onRigChange();
  pane_.onRigChange();
  names_.onRigChange();
}

void RigCommunity::communityRefresh(bool on, std::int64_t refresh) {
  const std::pair<bool, std::int64_t> seen{on, refresh};
  if (refreshSeen_ == seen) return;
  const auto before = refreshSeen_;
  refreshSeen_ = seen;
  // The first call just records the pair. For example, (true, 3) is stored, a repeat of it is
  // ignored, (true, 4) retries the claim check and reloads the names, and (false, 4) also restarts
  // the schedule.
  if (!before) return;
  if (before->first != on) {
    communityChanged();  // loads the names again too
  } else {
    claim_.retryNow();
    names_.reload();
  }
}

void RigCommunity::communityChanged() {
  schedule_.restart();
  claim_.retryNow();
  names_.reload();
}

// The registry changed: the claimed rig goes up at once while its connection lasts, then the
// automatic sync starts over (and finds nothing new to send).
void RigCommunity::claimed(std::int64_t connectionId) {
  names_.reload();
  // Serves twice: for the test below, and as stillCurrent, with which the sync can ask whether the
  // rig it was started for is still there.
  const auto current = [this, connectionId] {
    return d_.state().connected && d_.state().connectionId == connectionId;
  };
  if (!current()) {
    schedule_.restart();
    return;
  }
  // The coroutine takes what it needs as parameters, because they are kept in its frame, while the
  // captures of a lambda would die with the lambda when claimed() returns. The sync's result is
  // dropped on purpose: the schedule restarts after success and failure alike.
  auto forced = [](RigCommunity& self, rig::RigState s, community::SyncOptions o) -> Task<void> {
    (void)co_await self.sync_.syncDevice(std::move(s), std::move(o));
    self.schedule_.restart();
  };
  tasks_.spawn(forced(*this, d_.state(), {.force = true, .stillCurrent = current}));
}

void RigCommunity::registerCommands(CommandTable& table) {
  pane_.setChangeListener(emitOnChange(table, EVENT_RIGS_STATE, pane_));
  claim_.setChangeListener(emitOnChange(table, EVENT_CLAIM_STATE, claim_));
  names_.setChangeListener(emitOnChange(table, EVENT_PROFILE_NAMES_STATE, names_));
  // add holds the table by reference and is used during registration alone. The handlers it stores
  // capture this, so this object must live as long as the table can call them.
  const auto add = [&table](const char* name, PageHandler handler) {
    table.add(name, pageArgs(name), std::move(handler));
  };
  add(CMD_RIGS_GET_STATE, [this](Json) -> Task<CommandResult> { co_return pane_.toJson(); });
  add(CMD_RIGS_LOAD, [this](Json) -> Task<CommandResult> {
    co_await pane_.load();
    co_return Json(nullptr);
  });
  add(CMD_RIGS_SYNC_NOW, [this](Json) -> Task<CommandResult> {
    // The page gets false when no data went up, whether the sync was refused, skipped or failed;
    // the reason, if there is one, is in the pane's error line.
    const bool sent = co_await pane_.syncNow();
    co_return Json(sent);
  });
  add(CMD_RIGS_RENAME, [this](Json args) -> Task<CommandResult> {
    co_await pane_.rename(args["id"].get<std::string>(), args["name"].get<std::string>());
    co_return Json(nullptr);
  });
  add(CMD_RIGS_REMOVE, [this](Json args) -> Task<CommandResult> {
    co_await pane_.remove(args["id"].get<std::string>());
    co_return Json(nullptr);
  });
  add(CMD_RIGS_FIX_STATS, [this](Json args) -> Task<CommandResult> {
    co_await pane_.fixStats(args["id"].get<std::string>());
    co_return Json(nullptr);
  });
  add(CMD_PROFILE_NAMES_GET_STATE,
      [this](Json) -> Task<CommandResult> { co_return names_.toJson(); });
  add(CMD_PROFILE_NAME_SAVE, [this](Json args) -> Task<CommandResult> {
    const int slot = args["slot"].get<int>();
    CommandResult saved = co_await names_.save(slot, args["name"].get<std::string>());
    co_return saved;
  });
  add(CMD_CLAIM_GET_STATE, [this](Json) -> Task<CommandResult> { co_return claim_.toJson(); });
  add(CMD_CLAIM_ANSWER, [this](Json args) -> Task<CommandResult> {
    const std::string answer = args["answer"].get<std::string>();
    if (answer == "yes") {
      co_await claim_.yes();
    } else if (answer == "no" || answer == "never") {
      // "no" and "never" take the same path and differ in the forever flag.
      claim_.no(answer == "never");
    } else {
      co_return fail("Unknown answer: " + answer);
    }
    co_return Json(nullptr);
  });
}

}  // namespace trovik::app
