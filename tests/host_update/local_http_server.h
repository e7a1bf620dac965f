/*
 * Answers HTTP requests on the test's own Qt loop, so a response goes out only while that loop
 * runs. Answers are looked up when a request arrives and must be registered by then; a path
 * without one gets a 404. The server closes each connection after answering it.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

// A small HTTP/1.1 server on 127.0.0.1 for the update tests: serves fixed answers by path,
// records each request's head, and can hold a path's answer back for good.
namespace trovik::testing {

class LocalHttpServer {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    // When false, no Content-Length is sent and the closing connection marks the end of the body.
    bool announceLength = true;
    bool never = false;  // accept the request and never answer
  };

  LocalHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }

  void answer(const QString& path, Answer a) { answers_[path] = std::move(a); }
  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }
  const QList<QByteArray>& requests() const { return requests_; }

 private:
  void serve(QTcpSocket* socket) {
    // Shared between calls of the readyRead handler, since a request head may arrive in several
    // pieces; nothing is answered before its blank line is in.
    auto head = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
      head->append(socket->readAll());
      if (!head->contains("\r\n\r\n")) return;
      requests_.append(*head);
      // "GET /latest.json HTTP/1.1" split at spaces has "/latest.json" at index 1.
      const QString path = QString::fromLatin1(head->split(' ').value(1));
      const Answer a = answers_.value(path, Answer{404, "not here", true, false});
      if (a.never) return;
      QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nConnection: close\r\n";
      if (a.announceLength) out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
      out += "\r\n" + a.body;
      socket->write(out);
      // Qt closes the socket only after the bytes still waiting have been written.
      socket->disconnectFromHost();
    });
  }

  QTcpServer server_;
  QMap<QString, Answer> answers_;
  QList<QByteArray> requests_;
};

}  // namespace trovik::testing
