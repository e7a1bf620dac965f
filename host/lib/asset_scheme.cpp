/*
 * Serves the page's files under its own scheme. The scheme is registered first, the window then
 * loads the start address, and each request that follows is checked for origin and method,
 * resolved to a key and answered with the file's bytes and content type. A path without a file
 * still gets the index page, so a not-found answer means that page is absent too.
 */
#include "host/lib/asset_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "host/lib/asset_lookup.h"
#include "host/lib/host_log.h"

namespace trovik::host {

void registerAssetScheme() {
  QWebEngineUrlScheme scheme(ASSET_SCHEME);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // CorsEnabled lets module scripts, styles and fonts load from this origin.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl startUrl() {
  QUrl url;
  url.setScheme(QString::fromLatin1(ASSET_SCHEME));
  url.setHost(QString::fromLatin1(ASSET_HOST));
  url.setPath(QStringLiteral("/index.html"));
  return url;
}

// Path and query play no part; scheme and host must both match.
bool isAppOrigin(const QUrl& url) {
  return url.scheme() == QLatin1String(ASSET_SCHEME) && url.host() == QLatin1String(ASSET_HOST);
}

AssetSchemeHandler::AssetSchemeHandler(QString root, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), root_(std::move(root)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!isAppOrigin(url) || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // Files only: a folder of the table (such as "/assets") answers like any other path
  // without a file, with the fallbacks.
  const auto exists = [this](const std::string& key) {
    return QFileInfo(root_ + QString::fromStdString(key)).isFile();
  };
  // Decoding comes before the lookup, so "%20" finds a name with a space and an encoded ".." is
  // seen as a climbing segment.
  const auto key = resolveAsset(url.path(QUrl::FullyDecoded).toStdString(), exists);
  if (!key) {
    qCWarning(hostLog) << "no embedded file for" << url.path();
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QFile file(root_ + QString::fromStdString(*key));
  if (!file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // The engine reads the body after this function has returned, so the buffer lives on the heap
  // and belongs to the job, which deletes it.
  auto* body = new QBuffer(job);
  body->setData(file.readAll());
  job->reply(QByteArray::fromStdString(contentTypeFor(*key)), body);
}

}  // namespace trovik::host
