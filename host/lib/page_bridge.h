#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "core/command_table.h"

// The page's one channel object ("bridge" on the QWebChannel). The page calls
// invoke(callId, name, argsJson) and hears the answer on `replied`; the host events the page
// listens to go out on `event` (the others, such as the BLE bridge's notifications, stay in
// the host). JSON travels as text so numbers and nesting arrive exactly as sent.
namespace trovik::host {

class PageBridge final : public QObject {
  Q_OBJECT
 public:
  PageBridge(CommandTable& table, const std::vector<std::string>& pageEvents,
             QObject* parent = nullptr);

  // Runs the command; `replied(callId, ok, json)` carries its JSON result (ok) or a JSON
  // string with its error text.
  Q_INVOKABLE void invoke(int callId, const QString& name, const QString& argsJson);

 Q_SIGNALS:
  void replied(int callId, bool ok, const QString& json);
  void event(const QString& name, const QString& payloadJson);

 private:
  CommandTable& table_;
  std::vector<Subscription> events_;
};

// JSON text for the page; invalid UTF-8 in texts is replaced rather than failing.
QString toJsonText(const Json& value);

}  // namespace trovik::host
