/*
 * Decides where each navigation of the window's page may go. In-place navigations and requests for
 * new windows are both turned into a link request, with address, disposition, user action and
 * own-origin flag, and the link policy answers for both. The view follows the link, the system's
 * handler gets it, or it is dropped with a log line. Permission requests take a separate path that
 * depends on the origin and the feature alone.
 */
#include "host/lib/app_page.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

#include "host/lib/asset_scheme.h"
#include "host/lib/host_log.h"
#include "host/lib/link_policy.h"

namespace trovik::host {
namespace {

LinkDisposition dispositionOf(QWebEngineNewWindowRequest::DestinationType type) {
  switch (type) {
    case QWebEngineNewWindowRequest::InNewBackgroundTab:
      return LinkDisposition::NewBackgroundTab;
    case QWebEngineNewWindowRequest::InNewWindow:
    case QWebEngineNewWindowRequest::InNewDialog:
      return LinkDisposition::NewWindow;
    case QWebEngineNewWindowRequest::InNewTab:
      return LinkDisposition::NewTab;
  }
  // Reached only by a value outside the listed ones, which then counts as a new tab.
  return LinkDisposition::NewTab;
}

}  // namespace

bool openInSystem(const QUrl& url) {
  const bool opened = QDesktopServices::openUrl(url);
  if (!opened) qCWarning(hostLog) << "the system did not open" << url.toString();
  return opened;
}

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::newWindowRequested, this, &AppPage::onNewWindowRequested);
  connect(this, &QWebEnginePage::featurePermissionRequested, this, &AppPage::onPermissionRequested);
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!isMainFrame) return true;  // frames the page embeds (the tipping widget) load freely
  // Any navigation type other than a clicked link, such as a form submission or a redirect, passes
  // false as the user's action.
  const LinkRequest request{url.toString().toStdString(), LinkDisposition::SameView,
                            type == NavigationTypeLinkClicked, isAppOrigin(url)};
  switch (decideLink(request)) {
    case LinkAction::FollowInView:
      return true;
    case LinkAction::OpenInSystem:
      // The view stays where it is even if the system fails to open the address; that failure is
      // only logged.
      openInSystem(url);
      return false;
    case LinkAction::Refuse:
      qCInfo(hostLog) << "refused to navigate to" << url.toString();
      return false;
  }
  return false;
}

void AppPage::onNewWindowRequested(QWebEngineNewWindowRequest& request) {
  // Not calling request.openIn(): no second page is ever created.
  const QUrl url = request.requestedUrl();
  const LinkRequest link{url.toString().toStdString(), dispositionOf(request.destination()),
                         request.isUserInitiated(), isAppOrigin(url)};
  if (decideLink(link) == LinkAction::OpenInSystem)
    openInSystem(url);
  else
    qCInfo(hostLog) << "refused to open a window for" << url.toString();
}

void AppPage::onPermissionRequested(const QUrl& origin, Feature feature) {
  // Every request gets an explicit answer: notifications for the page's own origin are granted,
  // everything else is denied.
  const bool grant = feature == Notifications && isAppOrigin(origin);
  setFeaturePermission(origin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
}

}  // namespace trovik::host
