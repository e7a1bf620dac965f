/*
 * Runs one HTTP exchange as a coroutine: send() checks the address, builds the Qt request, then
 * waits for the reply's finished signal or the request's time limit, whichever comes first. A
 * one-shot carries the answer from the signal handler to the coroutine, and a guard owns the reply
 * until the coroutine ends.
 */
#include "host/net/qt_http_transport.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "core/one_shot.h"
#include "host/net/reply_guard.h"

namespace trovik::host::net {
namespace {

bool followsRedirects(const QByteArray& method) {
  return method == "GET" || method == "HEAD";
}

QNetworkRequest toQt(const HttpRequest& request, const QUrl& url) {
  QNetworkRequest out(url);
  out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // The no-less-safe policy follows http to https but not https to http. With the manual policy a
  // POST answered with 302 returns that 302 to the caller.
  out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   followsRedirects(QByteArray::fromStdString(request.method))
                       ? QNetworkRequest::NoLessSafeRedirectPolicy
                       : QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [name, value] : request.headers)
    out.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  return out;
}

// What the server answered, whatever its status; an error when nothing came back.
Result<HttpResponse> answerOf(QNetworkReply& reply) {
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The status decides, not Qt's error code: a 404 is a response, while a refused connection has
  // no status and becomes an error.
  if (!status.isValid()) return fail(reply.errorString().toStdString());
  HttpResponse out;
  out.status = status.toInt();
  for (const auto& [name, value] : reply.rawHeaderPairs())
    out.headers.emplace_back(name.toStdString(), value.toStdString());
  out.body = reply.readAll().toStdString();
  return out;
}

}  // namespace

QtHttpTransport::QtHttpTransport(Clock& clock) : clock_(clock) {}

Task<Result<HttpResponse>> QtHttpTransport::send(HttpRequest request) {
  const QUrl url(QString::fromStdString(request.url));
  if (!url.isValid() ||
      (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
    co_return fail("not a web address");
  // Held across the wait, so a timeout also disconnects the handler before aborting; the raw
  // pointer the handler captures is not used after that.
  ReplyGuard guard{network_.sendCustomRequest(toQt(request, url),
                                              QByteArray::fromStdString(request.method),
                                              QByteArray::fromStdString(request.body))};
  OneShot<Result<HttpResponse>> done;
  QNetworkReply* reply = guard.reply;
  QObject::connect(reply, &QNetworkReply::finished, [reply, done] { done.set(answerOf(*reply)); });
  auto answer = co_await done.waitFor(clock_, request.timeout);
  if (!answer) co_return fail("no answer in time");
  co_return std::move(*answer);
}

}  // namespace trovik::host::net
