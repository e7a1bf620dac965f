#pragma once

#include <QNetworkAccessManager>
#include <functional>
#include <memory>

#include "app/alerts/update_service.h"
#include "host/update/package_installer.h"
#include "host/update/qt_update_channel.h"
#include "host/update/update_settings.h"

// Self-update as this build does it, assembled once in main(): Linux builds offer the new
// package for download by hand; Windows and macOS builds install in place through their
// installer (none is built here yet, so they refuse until one is given).
namespace trovik::host::update {

class HostUpdater {
 public:
  // `runningVersion` is the program's own; `restart` runs after an in-place install.
  HostUpdater(Clock& clock, Logger& log, const UpdateSettings& settings, const char* runningVersion,
              std::function<void()> restart);

  app::UpdateService& service() { return service_; }

 private:
  QNetworkAccessManager network_;
  NoPackageInstaller installer_;
  QtUpdateChannel channel_;
  app::UpdateService service_;
};

}  // namespace trovik::host::update
