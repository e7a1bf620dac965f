/*
 * The constructor builds from the profile outwards: storage, scheme handler and notifications
 * first, then the page on that profile, then the channel that exposes the command table to it.
 * Nothing is loaded or shown until `open`, by which time the injected script and the bridge are in
 * place. Teardown runs the other way, window, page, then profile.
 */
#include "host/lib/host_shell.h"

#include <QFile>
#include <QStandardPaths>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "host/lib/app_page.h"
#include "host/lib/asset_scheme.h"
#include "host/lib/desktop_notifications.h"
#include "host/lib/host_log.h"
#include "host/lib/main_window.h"
#include "host/lib/page_bridge.h"
#include "host/lib/window_state_file.h"

namespace trovik::host {
namespace {

// qwebchannel.js ships inside the QtWebChannel library; the page finds QWebChannel and
// qt.webChannelTransport already there when its own scripts run.
QWebEngineScript webChannelScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) qCCritical(hostLog) << "qwebchannel.js is missing";
  QWebEngineScript script;
  script.setName(QStringLiteral("qwebchannel"));
  script.setSourceCode(QString::fromUtf8(file.readAll()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // The page's own scripts run in the main world; in an isolated one, the QWebChannel global would
  // be invisible to them.
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

HostShell::HostShell(CommandTable& commands, const std::vector<std::string>& pageEvents,
                     QObject* parent)
    : QObject(parent) {
  // A persistent profile keeps the page's local storage between runs.
  profile_ = new QWebEngineProfile(QStringLiteral("main"), this);
  profile_->setPersistentStoragePath(
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
      QStringLiteral("/webview"));
  assets_ = new AssetSchemeHandler(QStringLiteral(":/ui"), this);
  profile_->installUrlSchemeHandler(ASSET_SCHEME, assets_);
  presentNotificationsOnDesktop(*profile_);

  page_ = new AppPage(profile_, this);
  page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  // Pasting from script takes effect only together with the clipboard access enabled above.
  page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
  page_->scripts().insert(webChannelScript());

  channel_ = new QWebChannel(this);
  bridge_ = new PageBridge(commands, pageEvents, this);
  // Page scripts find the object under this name in the channel's `objects`, so both sides must
  // agree on it.
  channel_->registerObject(QStringLiteral("bridge"), bridge_);
  page_->setWebChannel(channel_);
}

HostShell::~HostShell() {
  window_.reset();  // the view lets go of the page before the profile goes
  // The profile is a child of this object and goes later, in QObject's destructor; Qt WebEngine
  // needs a profile to outlive its pages.
  delete page_;
}

// Must run before `window()` is used, since that dereferences the pointer set here.
void HostShell::open() {
  window_ = std::make_unique<MainWindow>(page_, userConfigFolder());
  page_->load(startUrl());
  window_->showRestored();
}

}  // namespace trovik::host
