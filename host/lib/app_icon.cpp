#include "host/lib/app_icon.h"

#include <QStandardPaths>

#include "host/lib/app_identity.h"

namespace trovik::host {
namespace {

const QString& appId() {
  static const QString id = QString::fromLatin1(IDENTIFIER);
  return id;
}

// The sizes compiled in (host/lib/CMakeLists.txt), at :/icons/<size>x<size>/apps/<id>.png.
constexpr int COMPILED_SIZES[] = {16, 32, 48, 64, 128, 256};

QString compiledPath(int size) {
  return QStringLiteral(":/icons/%1x%1/apps/%2.png").arg(size).arg(appId());
}

}  // namespace

bool iconThemeHasAppIcon() {
  // The scalable picture or the 48-pixel one: every installation of ours has both, and
  // notification services look at these two first.
  for (const QString& file : {QStringLiteral("icons/hicolor/scalable/apps/%1.svg"),
                              QStringLiteral("icons/hicolor/48x48/apps/%1.png")})
    if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, file.arg(appId())).isEmpty())
      return true;
  return false;
}

QIcon appIcon() {
  QIcon compiled;
  for (const int size : COMPILED_SIZES) compiled.addFile(compiledPath(size), QSize(size, size));
  return iconThemeHasAppIcon() ? QIcon::fromTheme(appId(), compiled) : compiled;
}

QImage appIconImage(int size) {
  return QImage(compiledPath(size)).convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace trovik::host
