#pragma once

#include <QWebEnginePage>

// The web page of the window: keeps the page on its own origin, hands outside links to the
// system as the link policy decides, and answers permission requests.
namespace trovik::host {

class AppPage final : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit AppPage(QWebEngineProfile* profile, QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  void onNewWindowRequested(QWebEngineNewWindowRequest& request);
  void onPermissionRequested(const QUrl& origin, Feature feature);
};

// Opens an address with the system's handler; false when it refused.
bool openInSystem(const QUrl& url);

}  // namespace trovik::host
