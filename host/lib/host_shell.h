#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "core/command_table.h"

class QWebEngineProfile;
class QWebChannel;

// Assembles the window: the web profile with the page's scheme and notifications, the page
// with its bridge to the host command table, and the window itself.
namespace trovik::host {

class AppPage;
class MainWindow;
class PageBridge;
class AssetSchemeHandler;

class HostShell final : public QObject {
  Q_OBJECT
 public:
  // `pageEvents`: the host events the page listens to.
  HostShell(CommandTable& commands, const std::vector<std::string>& pageEvents,
            QObject* parent = nullptr);
  ~HostShell() override;

  // Creates the window "main" from the saved state and loads "index.html".
  void open();
  MainWindow& window() { return *window_; }

 private:
  QWebEngineProfile* profile_;
  AssetSchemeHandler* assets_;
  AppPage* page_;
  QWebChannel* channel_;
  PageBridge* bridge_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace trovik::host
