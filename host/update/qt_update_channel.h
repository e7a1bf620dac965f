#pragma once

#include <QString>
#include <QUrl>

#include "app/update_channel.h"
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
};

// Self-update over Qt Network: the manifest fetched past every cache within its limit, and
// packages downloaded with progress, checked against the minisign key and only then handed
// to the installer.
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
