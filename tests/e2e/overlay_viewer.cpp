// A bare web view for the end-to-end tests of pages the program serves over HTTP (the stream
// overlay), standing in for a streaming program's browser source: a transparent page that
// the test opens and watches over the web engine's debugging port
// (QTWEBENGINE_REMOTE_DEBUGGING), as it does the program's window.
#include <QApplication>
#include <QColor>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWebEngineView view;
  view.page()->setBackgroundColor(Qt::transparent);
  view.resize(1280, 480);
  view.setUrl(QUrl(QStringLiteral("about:blank")));
  view.show();
  return QApplication::exec();
}
