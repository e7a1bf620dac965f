// A bare QtWebEngine window with a near-empty page: the reference the program's start-up
// is measured against (same window size, same sandbox rule, nothing else).
#include <unistd.h>

#include <QApplication>
#include <QWebEngineView>

int main(int argc, char* argv[]) {
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  QWebEngineView view;
  view.resize(460, 900);
  view.setHtml(QStringLiteral("<!doctype html><title>bare</title><body>.</body>"));
  view.show();
  return app.exec();
}
