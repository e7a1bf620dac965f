#pragma once

#include <QNetworkReply>
#include <QObject>

namespace trovik::host::net {

// Owns a reply for the awaiting coroutine: whoever ends first, the reply is cut loose,
// aborted and freed, so no callback reaches a finished coroutine.
struct ReplyGuard {
  explicit ReplyGuard(QNetworkReply* r) : reply(r) {}
  QNetworkReply* reply;
  ReplyGuard(const ReplyGuard&) = delete;
  ReplyGuard& operator=(const ReplyGuard&) = delete;
  ~ReplyGuard() {
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
  }
};

}  // namespace trovik::host::net
