#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// The page's own origin: a custom scheme that the web engine treats as a secure standard
// origin (so storage, the clipboard and notifications work), answered from the embedded
// asset table.
namespace trovik::host {

inline constexpr const char* ASSET_SCHEME = "trovik";
inline constexpr const char* ASSET_HOST = "ui";

// Registers the scheme with the web engine. Must run before the QApplication exists.
void registerAssetScheme();

// The address the window loads first: "index.html" of the embedded assets.
QUrl startUrl();

// True for addresses of the page's own origin.
bool isAppOrigin(const QUrl& url);

class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // root: the resource folder holding the page's files (":/ui").
  explicit AssetSchemeHandler(QString root, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QString root_;
};

}  // namespace trovik::host
