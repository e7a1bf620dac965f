/*
 * Runs an import as one coroutine that walks the chosen profiles in order and keeps its progress
 * in members that toJson() reads. The flags, counters and text are set before changed() calls the
 * listener, so the listener sees a consistent step. importing_ keeps a second run out and also
 * blocks clearFinished().
 */
#include "app/controller/share_import.h"

#include "app/profile_write.h"
#include "rig/curves.h"

namespace trovik::app {

std::vector<ImportItem> chooseImports(const std::vector<rig::SharedProfile>& profiles,
                                      const std::map<int, int>& targets) {
  std::vector<ImportItem> items;
  for (const auto& profile : profiles) {
    // A slot that is not a key of targets was not ticked and drops out. With {2: 4}, profile 2 is
    // kept and goes to slot 4.
    const auto it = targets.find(profile.slot);
    if (it != targets.end()) items.push_back({profile, it->second});
  }
  return items;
}

ShareImport::ShareImport(Clock& clock, ControllerRig& rig, HoldDurations& holds)
    : clock_(clock), rig_(rig), holds_(holds) {}

Task<bool> ShareImport::run(std::vector<ImportItem> items) {
  // No co_await lies between this test and the next line, so a second run on the same loop finds
  // the flag already set.
  if (importing_) co_return false;
  importing_ = true;
  finished_ = false;
  done_ = 0;
  total_ = static_cast<int>(items.size());
  text_.clear();
  changed();
  for (const ImportItem& item : items) {
    co_await importOne(item);
    ++done_;
    changed();
  }
  importing_ = false;
  finished_ = true;
  text_ = DONE_TEXT;
  changed();
  co_return true;
}

// The outcome of a write is not examined: the import goes on with the next profile.
Task<void> ShareImport::importOne(const ImportItem& item) {
  // Nothing is written for a slot out of range, yet run() still counts the item as done.
  if (item.targetSlot < 1 || item.targetSlot > rig::SHARE_SLOTS) co_return;
  const rig::SharedProfile& p = item.profile;
  ProfileWrite write{item.targetSlot, p.temperature, rig::importedHeatModeCode(p.modeIdx),
                     p.holdTime, std::nullopt};
  // A curve that comes with any other mode is ignored.
  if (p.modeIdx == rig::CUSTOM_MODE_INDEX && p.customCurve) {
    write.curve = rig::limitCurveSlopes(*p.customCurve);
  }
  // The callback captures this, so the object must outlive the write.
  ProgressFn progress = [this](const std::string& text) {
    text_ = text;
    changed();
  };
  const bool confirmed =
      co_await writeProfileAndVerify(clock_, rig_, holds_, std::move(write), std::move(progress));
  (void)confirmed;
}

void ShareImport::clearFinished() {
  if (importing_ || !finished_) return;
  finished_ = false;
  done_ = 0;
  total_ = 0;
  text_.clear();
  changed();
}

void ShareImport::changed() const {
  if (listener_) listener_();
}

Json ShareImport::toJson() const {
  return {{"importing", importing_},
          {"finished", finished_},
          {"done", done_},
          {"total", total_},
          {"text", text_}};
}

}  // namespace trovik::app
