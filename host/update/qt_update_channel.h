#pragma once

#include <QString>
#include <QUrl>

#include "app/alerts/update_channel.h"
#include "core/clock.h"
#include "core/log.h"
#include "host/update/package_installer.h"

class QNetworkAccessManager;
class QByteArray;

namespace trovik::host::update {

struct UpdateChannelConfig {
  QUrl manifest;
  std::string publicKey;  // minisign public key (see minisign.h for its forms)
  Duration manifestLimit = Duration(10000);
  Duration downloadStallLimit = Duration(30000);  // no byte for this long ends a download
  QString workFolder;                             // where packages wait for the installer
  // Larger answers are given up as they arrive, never held whole.
  qint64 manifestMaxBytes = qint64{1} << 20;
  qint64 packageMaxBytes = qint64{512} << 20;
};

// Self-update over Qt Network: the manifest fetched past every cache within its time and
// size limits, and packages downloaded with progress (up to their size limit), checked
// against the minisign key, bound to the offered version by the signature's trusted comment
// ("version:<version>"), and only then handed to the installer. Both come over https, or
// plain http on this computer only.
class QtUpdateChannel final : public app::UpdateChannel {
 public:
  QtUpdateChannel(QNetworkAccessManager& network, Clock& clock, PackageInstaller& installer,
                  UpdateChannelConfig config, Logger& log);

  Task<Result<std::string>> fetchManifest() override;
  Task<Result<void>> installPackage(app::UpdatePackage package,
                                    app::DownloadListener progress) override;

 private:
  Task<Result<QByteArray>> download(QUrl url, app::DownloadListener progress);
  Result<void> hand(const QByteArray& package, const QUrl& url);

  QNetworkAccessManager& network_;
  Clock& clock_;
  PackageInstaller& installer_;
  UpdateChannelConfig config_;
  Logger& log_;
};

}  // namespace trovik::host::update
