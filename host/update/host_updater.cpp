/*
 * Assembles self-update from the settings: the channel fetches, checks and hands over packages,
 * and the service drives it along the path chosen for the system at compile time.
 */
#include "host/update/host_updater.h"

#include "app/alerts/update_manifest.h"

namespace trovik::host::update {
namespace {

app::UpdatePath thisSystemsPath() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return app::UpdatePath::InPlace;
#else
  return app::UpdatePath::Manual;
#endif
}

}  // namespace

// The channel refers to the network manager and the installer, and the service is given the
// channel, so the members must stay declared in that order. The empty work folder makes the
// channel use the system's temporary one.
HostUpdater::HostUpdater(Clock& clock, Logger& log, const UpdateSettings& settings,
                         const char* runningVersion, std::function<void()> restart)
    : channel_(network_, clock, installer_,
               {.manifest = QUrl(QString::fromStdString(settings.manifestUrl)),
                .publicKey = settings.publicKey,
                .manifestLimit = Duration(10000),
                .downloadStallLimit = Duration(30000),
                .workFolder = {}},
               log),
      service_(channel_,
               {.path = thisSystemsPath(),
                .platform = app::WINDOWS_X86_64,
                .runningVersion = runningVersion,
                .manifestSet = !settings.manifestUrl.empty()},
               std::move(restart), log) {}

}  // namespace trovik::host::update
