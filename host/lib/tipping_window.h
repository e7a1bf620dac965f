#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include "app/extras/tipping_flow.h"
#include "host/lib/tipping_settings.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// The tipping service's widget, in a window of its own. Its script is third-party code, so
// it runs apart from the page that holds the host bridge: its own off-the-record web
// profile, no web channel, no handler for the page's scheme, and only web addresses load.
namespace trovik::host {

// True for addresses the widget's view must not load (anything but https, wss, data, blob
// and about, and so never the page's own scheme, resources or files).
bool blockedForTipping(const QUrl& url);

// The page the widget view loads: the service's widget script tag with the maker's account.
QString tippingWidgetHtml(const TippingSettings& settings);

class TippingWindow final : public QObject {
  Q_OBJECT
 public:
  explicit TippingWindow(TippingSettings settings, QObject* parent = nullptr);
  ~TippingWindow() override;

  // The hooks the tipping flow drives.
  app::TippingFlow::Widget widget();
  // The widget's page while one is loaded (tests look into it).
  QWebEnginePage* page() const;

 private:
  void load(std::function<void(bool)> done);
  void pressButton(std::function<void(app::TippingFlow::Check)> done);
  void show();
  void discard();

  TippingSettings settings_;
  QWebEngineProfile* profile_ = nullptr;
  QWebEngineView* view_ = nullptr;
};

}  // namespace trovik::host
