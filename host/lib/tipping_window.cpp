/*
 * Runs the tipping widget in a separate window and presses its button by script. widget() hands
 * the flow four callbacks: load builds a fresh profile, view and page and reports the first load
 * result, pressButton runs a script in the page and maps its answer to a Check, show brings the
 * window forward, and discard tears it down. They share view_ and profile_, which are set together
 * and cleared together. Addresses are tested by blockedForTipping in two places: the profile's
 * request interceptor and the page's navigation check.
 */
#include "host/lib/tipping_window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "host/lib/app_page.h"
#include "host/lib/asset_scheme.h"
#include "host/lib/host_log.h"

namespace trovik::host {
namespace {

using Check = app::TippingFlow::Check;

// Refuses every request the widget's view must not make.
class TippingRequestGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!blockedForTipping(info.requestUrl())) return;
    // Only the scheme is logged, so the rest of the address stays out of the log.
    qCInfo(hostLog) << "tipping view: refused" << info.requestUrl().scheme() << "request";
    info.block(true);
  }
};

// Answers the page's own scheme in the widget's profile: always refused.
class RefusingSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
  }
};

// The widget's page: links and windows it opens go to the system browser; no permissions.
class TippingPage final : public QWebEnginePage {
 public:
  explicit TippingPage(QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent) {
    // A request for any scheme but https opens nothing: it is neither passed on nor given a page
    // here.
    connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& r) {
      if (r.requestedUrl().scheme() == QLatin1String("https")) openInSystem(r.requestedUrl());
    });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
              setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    // The scheme test comes first, so a clicked file: link is refused here and does not reach
    // openInSystem.
    if (blockedForTipping(url)) return false;
    // The page's initial load and navigations inside frames are not clicked main-frame links, so
    // they carry on in the view.
    if (isMainFrame && type == NavigationTypeLinkClicked) {
      openInSystem(url);
      return false;
    }
    return true;
  }
};

// Finds the widget's button, keeps it invisible and unclickable for the user, and presses
// it; reports "failed" once the widget's script could not load.
QString pressScript(const QString& buttonId) {
  // QJsonDocument holds an array or an object, not a bare string, so the id travels in a
  // one-element array that the script indexes with [0]. JSON escaping keeps quotes in the id from
  // ending the literal: a"b becomes ["a\"b"].
  const QString quoted =
      QString::fromUtf8(QJsonDocument(QJsonArray{buttonId}).toJson(QJsonDocument::Compact));
  // The failure mark is tested first because without its script the widget adds no button, and
  // 'absent' would hide that. click() fires from script even with pointer-events set to none,
  // which stops only the user's pointer.
  return QStringLiteral(
             "(() => {"
             "  if (document.documentElement.dataset.tipFailed) return 'failed';"
             "  const button = document.getElementById(%1[0]);"
             "  if (!button) return 'absent';"
             "  button.style.setProperty('opacity', '0', 'important');"
             "  button.style.setProperty('pointer-events', 'none', 'important');"
             "  button.click();"
             "  return 'clicked';"
             "})()")
      .arg(quoted);
}

}  // namespace

// An address without a scheme is blocked too, since the empty string is not in the list.
bool blockedForTipping(const QUrl& url) {
  static const QStringList allowed{QStringLiteral("https"), QStringLiteral("wss"),
                                   QStringLiteral("data"), QStringLiteral("blob"),
                                   QStringLiteral("about")};
  return !allowed.contains(url.scheme().toLower());
}

// Both values go into one arg() call, which replaces the markers in a single pass. With chained
// calls, a %20 in the encoded script address could be taken for a marker. HTML escaping keeps
// quotes in either value from ending its attribute.
QString tippingWidgetHtml(const TippingSettings& s) {
  return QStringLiteral(
             "<!doctype html><html><head><meta charset=\"utf-8\"><title>Buy me a dab</title>"
             "<style>html,body{margin:0;height:100%;background:#0e1016}</style></head><body>"
             "<script data-name=\"BMC-Widget\" data-cfasync=\"false\" src=\"%1\" data-id=\"%2\""
             " data-description=\"Buy me a dab\" data-message=\"\" data-color=\"#a855f7\""
             " data-position=\"Right\" data-x_margin=\"18\" data-y_margin=\"18\""
             " onerror=\"document.documentElement.dataset.tipFailed='1'\"></script>"
             "</body></html>")
      .arg(s.widgetScript.toString(QUrl::FullyEncoded).toHtmlEscaped(), s.handle.toHtmlEscaped());
}

TippingWindow::TippingWindow(TippingSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {}

TippingWindow::~TippingWindow() {
  // The page, then its view, then the profile they use.
  if (view_) delete view_->page();
  // The view was created without a parent, so QObject ownership would not free it. Deletion is
  // immediate here, unlike in discard().
  delete std::exchange(view_, nullptr);
  delete std::exchange(profile_, nullptr);
}

// The callbacks capture this, so they must not be called once the window object is gone.
app::TippingFlow::Widget TippingWindow::widget() {
  return {
      [this](std::function<void(bool)> done) { load(std::move(done)); },
      [this](std::function<void(Check)> done) { pressButton(std::move(done)); },
      [this] { show(); },
      [this] { discard(); },
  };
}

QWebEnginePage* TippingWindow::page() const {
  return view_ ? view_->page() : nullptr;
}

void TippingWindow::load(std::function<void(bool)> done) {
  // A repeated load starts from nothing: the previous view and profile are detached first and
  // deleted later.
  discard();
  // No storage name: an off-the-record profile, nothing kept on disk, nothing shared.
  profile_ = new QWebEngineProfile(this);
  // The interceptor and the scheme handler are children of the profile, so they live as long as it
  // does.
  profile_->setUrlRequestInterceptor(new TippingRequestGuard(profile_));
  profile_->installUrlSchemeHandler(ASSET_SCHEME, new RefusingSchemeHandler(profile_));
  view_ = new QWebEngineView();
  view_->setWindowTitle(QStringLiteral("Buy me a dab"));
  view_->resize(440, 680);
  auto* page = new TippingPage(profile_, view_);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // The same colour as the body in tippingWidgetHtml (#0e1016), so the window does not change
  // colour when the page paints.
  page->setBackgroundColor(QColor(0x0e, 0x10, 0x16));
  view_->setPage(page);
  // Connected before setHtml so the result cannot be missed. loadFinished can fire again for later
  // loads, and the answered flag lets only the first one reach done.
  connect(page, &QWebEnginePage::loadFinished, this,
          [done = std::move(done), answered = false](bool ok) mutable {
            if (std::exchange(answered, true)) return;
            done(ok);
          });
  // Only the path, query and fragment are dropped; what remains is the base address, and so the
  // origin, of the generated HTML.
  QUrl base = settings_.page.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
  page->setHtml(tippingWidgetHtml(settings_), base);
}

void TippingWindow::pressButton(std::function<void(Check)> done) {
  if (!view_) return done(Check::Failed);
  // ApplicationWorld shares the document with the page but not its script variables, which is why
  // the onerror handler leaves its mark in the document's dataset.
  view_->page()->runJavaScript(pressScript(settings_.buttonId), QWebEngineScript::ApplicationWorld,
                               [done = std::move(done)](const QVariant& answer) {
                                 const QString a = answer.toString();
                                 // Anything else counts as Absent, including the empty string from
                                 // a script that returned no value.
                                 done(a == QLatin1String("clicked")  ? Check::Clicked
                                      : a == QLatin1String("failed") ? Check::Failed
                                                                     : Check::Absent);
                               });
}

void TippingWindow::show() {
  if (!view_) return;
  view_->show();
  view_->raise();
  view_->activateWindow();
}

void TippingWindow::discard() {
  // Deferred: the flow may discard from inside one of the page's own callbacks. The
  // profile goes once the view (and its page) are gone.
  QWebEngineView* view = std::exchange(view_, nullptr);
  // The members are cleared before anything is deleted, so page() returns null at once and load()
  // can set up a new pair straight away.
  QWebEngineProfile* profile = std::exchange(profile_, nullptr);
  // QObject emits destroyed before it deletes its children, and the page is a child of the view.
  // The profile's deleteLater therefore waits for a later turn of the event loop, when the page is
  // gone.
  if (view && profile)
    connect(view, &QObject::destroyed, profile, &QObject::deleteLater);
  else if (profile)
    profile->deleteLater();
  if (view) view->deleteLater();
}

}  // namespace trovik::host
