#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

// An HTTP/1.1 server on 127.0.0.1 for the transport tests: answers every request with one
// canned answer (or never) and records each whole request, head and body.
namespace trovik::testing {

class CannedHttpServer {
 public:
  struct Answer {
    QByteArray statusLine = "200 OK";
    QList<QByteArray> headers;
    QByteArray body;
    bool never = false;  // accept the request and never answer
  };

  explicit CannedHttpServer(Answer answer) : answer_(std::move(answer)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }

  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  const QList<QByteArray>& requests() const { return requests_; }

 private:
  void serve(QTcpSocket* socket) {
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
      received->append(socket->readAll());
      if (!complete(*received)) return;
      requests_.append(*received);
      if (answer_.never) return;
      QByteArray out = "HTTP/1.1 " + answer_.statusLine + "\r\nConnection: close\r\n";
      for (const auto& header : answer_.headers) out += header + "\r\n";
      out += "Content-Length: " + QByteArray::number(answer_.body.size()) + "\r\n\r\n";
      socket->write(out + answer_.body);
      socket->disconnectFromHost();
    });
  }

  // The head has ended and as many body bytes as it announced have arrived.
  static bool complete(const QByteArray& received) {
    const auto end = received.indexOf("\r\n\r\n");
    if (end < 0) return false;
    qsizetype length = 0;
    for (const QByteArray& line : received.left(end).split('\n'))
      if (line.toLower().startsWith("content-length:"))
        length = line.mid(15).trimmed().toLongLong();
    return received.size() >= end + 4 + length;
  }

  Answer answer_;
  QTcpServer server_;
  QList<QByteArray> requests_;
};

}  // namespace trovik::testing
