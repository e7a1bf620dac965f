/*
 * Builds the path as text only and creates nothing; `LogFile` makes the folder when it first
 * writes. The environment is read in one place and passed in, so `stateFolder` depends on its
 * arguments alone.
 */
#include "host/lib/log_folder.h"

#include <QStandardPaths>
#include <cstdlib>

namespace trovik::host {

std::string stateFolder(const char* xdgStateHome, const char* home, std::string_view identifier) {
  std::string base;
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/')
    base = xdgStateHome;
  else
    base = std::string(home != nullptr ? home : "") + "/.local/state";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Trailing slashes are gone by now: "/data/state//" with "app" gives "/data/state/app".
  return base + "/" + std::string(identifier);
}

std::string logFolderOfThisSystem(std::string_view identifier) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  // The generic folder plus the identifier: the application's name is not set yet this early.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/" +
         std::string(identifier) + "/logs";
#else
  // getenv returns null for an unset variable, which `stateFolder` accepts for both.
  return stateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), identifier);
#endif
}

}  // namespace trovik::host
