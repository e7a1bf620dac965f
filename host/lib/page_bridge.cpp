#include "host/lib/page_bridge.h"

#include <QPointer>

namespace trovik::host {
namespace {

Task<void> runCall(QPointer<PageBridge> bridge, CommandTable& table, int callId, std::string name,
                   Json args) {
  CommandResult result = co_await table.invoke(std::move(name), std::move(args));
  if (!bridge) co_return;  // the page went away while the command ran
  if (result.ok())
    Q_EMIT bridge->replied(callId, true, toJsonText(*result));
  else
    Q_EMIT bridge->replied(callId, false, toJsonText(Json(result.error())));
}

}  // namespace

QString toJsonText(const Json& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

PageBridge::PageBridge(CommandTable& table, const std::vector<std::string>& pageEvents,
                       QObject* parent)
    : QObject(parent), table_(table) {
  for (const std::string& name : pageEvents) {
    events_.push_back(
        table_.listen(name, [this, qName = QString::fromStdString(name)](const Json& payload) {
          Q_EMIT event(qName, toJsonText(payload));
        }));
  }
}

void PageBridge::invoke(int callId, const QString& name, const QString& argsJson) {
  Json args = Json::parse(argsJson.toStdString(), nullptr, /*allow_exceptions=*/false);
  // Text that is not JSON reaches the table as a non-object and fails its argument check.
  if (args.is_discarded()) args = argsJson.toStdString();
  runCall(QPointer<PageBridge>(this), table_, callId, name.toStdString(), std::move(args)).detach();
}

}  // namespace trovik::host
