#include "host/update/qt_update_channel.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <span>

#include "community/backend_http.h"
#include "core/one_shot.h"
#include "host/net/reply_guard.h"
#include "host/update/minisign.h"

namespace trovik::host::update {
namespace {

using net::ReplyGuard;

bool succeeded(const QNetworkReply& reply) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  return status >= 200 && status < 300;
}

Result<void> outcome(const QNetworkReply& reply) {
  if (reply.error() != QNetworkReply::NoError) return fail(reply.errorString().toStdString());
  if (!succeeded(reply))
    return fail("HTTP status " +
                reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toString().toStdString());
  return {};
}

// Updates come over https; plain http only from this computer (tests, a local mirror).
bool isAcceptedAddress(const QUrl& url) {
  return community::isHttpsOrLoopbackUrl(url.toString(QUrl::FullyEncoded).toStdString());
}

// The trusted comment names the version the package was signed as: "version:<version>", one
// of its words.
bool namesVersion(const std::string& trustedComment, const std::string& version) {
  const std::string wanted = "version:" + version;
  std::size_t at = 0;
  while (at < trustedComment.size()) {
    const std::size_t end =
        std::min(trustedComment.find_first_of(" \t", at), trustedComment.size());
    if (!version.empty() && trustedComment.compare(at, end - at, wanted) == 0) return true;
    at = end + 1;
  }
  return false;
}

QNetworkRequest uncachedRequest(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setRawHeader("Cache-Control", "no-cache");
  request.setRawHeader("Pragma", "no-cache");
  return request;
}

// The package's file name: fixed, with the address's extension only when it is plainly one
// (the address comes from the network and must not pick a path).
QString packageName(const QUrl& url) {
  static const QRegularExpression plainExtension(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
  const QString suffix = url.fileName().section(QLatin1Char('.'), -1);
  if (url.fileName().contains(QLatin1Char('.')) && plainExtension.match(suffix).hasMatch())
    return QStringLiteral("update.") + suffix;
  return QStringLiteral("update.package");
}

}  // namespace

QtUpdateChannel::QtUpdateChannel(QNetworkAccessManager& network, Clock& clock,
                                 PackageInstaller& installer, UpdateChannelConfig config,
                                 Logger& log)
    : network_(network),
      clock_(clock),
      installer_(installer),
      config_(std::move(config)),
      log_(log) {}

Task<Result<std::string>> QtUpdateChannel::fetchManifest() {
  if (!config_.manifest.isValid() || config_.manifest.isRelative())
    co_return fail("no update manifest address");
  if (!isAcceptedAddress(config_.manifest))
    co_return fail("the update manifest address is not https");
  ReplyGuard guard{network_.get(uncachedRequest(config_.manifest))};
  OneShot<Result<std::string>> done;
  QNetworkReply* reply = guard.reply;
  const qint64 maxBytes = config_.manifestMaxBytes;
  auto tooLarge = std::make_shared<bool>(false);
  // Aborting finishes the reply, which then answers.
  QObject::connect(reply, &QNetworkReply::downloadProgress,
                   [reply, tooLarge, maxBytes](qint64 received, qint64 total) {
                     if (*tooLarge || (received <= maxBytes && total <= maxBytes)) return;
                     *tooLarge = true;
                     reply->abort();
                   });
  QObject::connect(reply, &QNetworkReply::finished, [reply, done, tooLarge] {
    if (*tooLarge) {
      done.set(fail(std::string("the update manifest is too large")));
      return;
    }
    const auto status = outcome(*reply);
    if (!status) {
      done.set(fail(status.error()));
      return;
    }
    done.set(reply->readAll().toStdString());
  });
  auto answer = co_await done.waitFor(clock_, config_.manifestLimit);
  if (!answer) co_return fail("the update manifest did not arrive in time");
  co_return std::move(*answer);
}

Task<Result<QByteArray>> QtUpdateChannel::download(QUrl url, app::DownloadListener progress) {
  QNetworkRequest request = uncachedRequest(url);
  request.setTransferTimeout(static_cast<int>(config_.downloadStallLimit.count()));
  ReplyGuard guard{network_.get(request)};
  QNetworkReply* reply = guard.reply;
  auto body = std::make_shared<QByteArray>();
  auto started = std::make_shared<bool>(false);
  OneShot<Result<void>> done;
  const qint64 maxBytes = config_.packageMaxBytes;
  // Takes what has arrived; the first call reports the total the server announced. A package
  // larger than the limit is given up at once.
  auto tooLarge = std::make_shared<bool>(false);
  auto take = [reply, body, started, progress, tooLarge, maxBytes] {
    if (*tooLarge) return;
    if (!succeeded(*reply)) {
      reply->readAll();
      return;
    }
    const auto total = reply->header(QNetworkRequest::ContentLengthHeader).toULongLong();
    if (total > static_cast<std::uint64_t>(maxBytes) ||
        body->size() + reply->bytesAvailable() > maxBytes) {
      *tooLarge = true;
      reply->abort();  // finishes the reply, which then answers
      return;
    }
    if (!*started) {
      *started = true;
      progress({app::DownloadEvent::Kind::Started, total});
    }
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    body->append(chunk);
    progress({app::DownloadEvent::Kind::Chunk, static_cast<std::uint64_t>(chunk.size())});
  };
  QObject::connect(reply, &QNetworkReply::readyRead, take);
  QObject::connect(reply, &QNetworkReply::finished, [reply, take, done, tooLarge, maxBytes] {
    take();
    if (*tooLarge) {
      done.set(fail("the package is larger than " + std::to_string(maxBytes) + " bytes"));
      return;
    }
    done.set(outcome(*reply));
  });
  const auto finished = co_await done;
  if (!finished) co_return fail("download failed: " + finished.error());
  co_return std::move(*body);
}

Task<Result<void>> QtUpdateChannel::installPackage(app::UpdatePackage package,
                                                   app::DownloadListener progress) {
  const auto key = parseMinisignKey(config_.publicKey);
  if (!key) co_return fail("no usable update key: " + key.error());
  const auto signature = parseMinisignSignature(package.signature);
  if (!signature) co_return fail("update signature unreadable: " + signature.error());
  const QUrl url(QString::fromStdString(package.url));
  // The address comes from the manifest: fetch only from the web, never a local file, and
  // over https unless from this computer.
  if (!isAcceptedAddress(url)) co_return fail("update package address is not an https address");
  auto bytes = co_await download(url, progress);
  if (!bytes) co_return fail(bytes.error());
  const std::span<const std::uint8_t> data(
      reinterpret_cast<const std::uint8_t*>(bytes->constData()),
      static_cast<std::size_t>(bytes->size()));
  const auto verified = verifyMinisign(*key, *signature, data);
  if (!verified) {
    log_.log("update: package refused: " + verified.error());
    co_return fail("update package refused: " + verified.error());
  }
  // A package signed for an older release must not pass as the newer one offered.
  if (!namesVersion(signature->trustedComment, package.version)) {
    log_.log("update: package refused: signed for another version than " + package.version);
    co_return fail("update package refused: signed for another version");
  }
  co_return hand(*bytes, url);
}

// Writes the checked bytes into a private folder and gives them to the installer; the
// folder stays only when the installer took the package.
Result<void> QtUpdateChannel::hand(const QByteArray& package, const QUrl& url) {
  const QString base = config_.workFolder.isEmpty() ? QDir::tempPath() : config_.workFolder;
  QTemporaryDir folder(base + QStringLiteral("/trovik-update-XXXXXX"));
  if (!folder.isValid()) return fail("no folder for the update package");
  QFile file(folder.filePath(packageName(url)));
  if (!file.open(QIODevice::WriteOnly) || file.write(package) != package.size() || !file.flush())
    return fail("could not store the update package");
  file.close();
  auto installed = installer_.install(file.fileName());
  if (installed) folder.setAutoRemove(false);
  return installed;
}

}  // namespace trovik::host::update
