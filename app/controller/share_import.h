#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/controller_rig.h"
#include "app/hold_durations.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "rig/share_code.h"

namespace trovik::app {

// A profile from a share code and the slot the user wants it in.
struct ImportItem {
  rig::SharedProfile profile;
  int targetSlot = 0;
};

// The profiles of a code that the user ticked, in the order found, each with its target
// slot (`targets` maps a ticked profile's own slot to its target).
std::vector<ImportItem> chooseImports(const std::vector<rig::SharedProfile>& profiles,
                                      const std::map<int, int>& targets);

// The import of the Share profiles dialog: writes the chosen profiles one after the other
// with write-and-verify, counting each as done whatever its outcome, and ends with "Done".
class ShareImport {
 public:
  static constexpr std::string_view DONE_TEXT = "Done";

  ShareImport(Clock& clock, ControllerRig& rig, HoldDurations& holds);
  ShareImport(const ShareImport&) = delete;
  ShareImport& operator=(const ShareImport&) = delete;

  // Called after every change of the progress.
  void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

  // Forgets a finished import, so the next one can start: a new preview starts a new
  // import. Nothing changes while one runs.
  void clearFinished();
  // Yields false at once, writing nothing, while another import runs.
  Task<bool> run(std::vector<ImportItem> items);
  bool importing() const { return importing_; }
  // {importing, finished, done, total, text}: text is the latest progress text, then "Done".
  Json toJson() const;

 private:
  Task<void> importOne(const ImportItem& item);
  void changed() const;

  Clock& clock_;
  ControllerRig& rig_;
  HoldDurations& holds_;
  bool importing_ = false;
  bool finished_ = false;
  int done_ = 0;
  int total_ = 0;
  std::string text_;
  std::function<void()> listener_;
};

}  // namespace trovik::app
