/*
 * Runs the tipping window in the real web engine with a probe script as its widget, then reads
 * what that script could reach. The script leaves its findings in the data attributes of the
 * page's root element; a test loads the page, presses the button until the check settles and
 * fetches the attributes as JSON. The engine answers through callbacks, so each such step fills an
 * optional and turns the event loop until it has a value. Address blocking and HTML escaping are
 * tested as plain functions, with no window.
 */
#include "host/lib/tipping_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <optional>

#include "host/lib/asset_scheme.h"
#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

using Check = app::TippingFlow::Check;

// Waits on the real event loop (the web engine works in its own processes) for `done`.
template <typename F>
bool waitFor(F done, int limitMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more after the loop, so a condition met during the last round of events still
  // counts when the time is up.
  return done();
}

// A stand-in for the service's widget script: it puts up a button and probes what it can
// reach: the host bridge's objects, and the page's scheme by fetch and by image.
const char* PROBE = R"JS(
const root = document.documentElement;
root.dataset.qt = typeof qt;
root.dataset.channel = typeof QWebChannel;
fetch('trovik://ui/index.html').then(() => root.dataset.fetch = 'loaded',
                                     () => root.dataset.fetch = 'failed');
fetch('data:text/plain,ok').then(r => r.text()).then(t => root.dataset.control = t,
                                                     () => root.dataset.control = 'failed');
const img = new Image();
img.onload = () => root.dataset.img = 'loaded';
img.onerror = () => root.dataset.img = 'failed';
img.src = 'trovik://ui/avatar.svg';
const button = document.createElement('button');
button.id = 'tip-button';
button.onclick = () => root.dataset.clicked = 'yes';
document.body.appendChild(button);
)JS";

// The script travels inside a data: address, so no server is needed; percent-encoding keeps its
// quotes, spaces and line breaks intact there. The name tip-button must match the id the script
// gives its button.
TippingSettings probeSettings() {
  return {QUrl(QStringLiteral("data:text/javascript,") +
               QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(PROBE)))),
          QStringLiteral("maker"), QStringLiteral("tip-button"),
          QUrl(QStringLiteral("https://tips.example/maker"))};
}

class TippingWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registerAssetScheme();  // as in the program: the page's scheme is known to the engine
    testing::qtApplication();
  }

  // False both when the engine reports a failed load and when no report comes in time.
  static bool load(TippingWindow& window) {
    std::optional<bool> loaded;
    window.widget().load([&](bool ok) { loaded = ok; });
    return waitFor([&] { return loaded.has_value(); }) && *loaded;
  }

  // Checks for the button until it is pressed or the script failed.
  static Check pressUntilSettled(TippingWindow& window) {
    // Absent means "try again": the script may not have put its button up yet. Each press waits up
    // to 2 seconds for its answer, and a missing answer counts as Absent too. Clicked or Failed
    // ends the loop; if neither comes within the limit of about 20 seconds, Absent is returned.
    Check last = Check::Absent;
    waitFor([&] {
      std::optional<Check> answer;
      window.widget().pressButton([&](Check c) { answer = c; });
      waitFor([&] { return answer.has_value(); }, 2000);
      last = answer.value_or(Check::Absent);
      return last != Check::Absent;
    });
    return last;
  }

  // The attributes are turned into JSON text inside the page and parsed here. With no answer in
  // time the result is an empty object, so lookups give empty strings and do not match the
  // expected values.
  static QJsonObject dataset(QWebEnginePage* page) {
    std::optional<QString> json;
    page->runJavaScript(QStringLiteral("JSON.stringify(document.documentElement.dataset)"),
                        [&](const QVariant& v) { json = v.toString(); });
    waitFor([&] { return json.has_value(); });
    return QJsonDocument::fromJson(json.value_or(QString()).toUtf8()).object();
  }
};

TEST(BlockedForTipping, OnlyWebAddressesLoad) {
  // Plain http is blocked although it is a web address, while data: passes, which the probe script
  // depends on. The upper-case entry shows that the spelling of the scheme makes no difference.
  const std::vector<std::pair<const char*, bool>> cases{
      {"https://cdn.example/widget.js", false},
      {"wss://realtime.example/", false},
      {"data:text/plain,x", false},
      {"about:blank", false},
      {"trovik://ui/index.html", true},
      {"TROVIK://ui/index.html", true},
      {"qrc:/ui/index.html", true},
      {"file:///etc/passwd", true},
      {"http://cdn.example/widget.js", true},
      {"chrome://gpu", true},
  };
  for (const auto& [url, blocked] : cases)
    EXPECT_EQ(blockedForTipping(QUrl(QString::fromLatin1(url))), blocked) << url;
}

TEST(TippingWidgetHtml, EscapesTheSettingsIntoTheScriptTag) {
  TippingSettings s = probeSettings();
  s.widgetScript = QUrl(QStringLiteral("https://cdn.example/w.js?a=1&b=2"));
  s.handle = QStringLiteral("ma\"ker<x>");
  const QString html = tippingWidgetHtml(s);
  EXPECT_TRUE(html.contains(QStringLiteral("src=\"https://cdn.example/w.js?a=1&amp;b=2\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("data-id=\"ma&quot;ker&lt;x&gt;\"")));
}

TEST_F(TippingWindowTest, TheWidgetRunsWithoutTheBridgeAndCannotReachThePagesScheme) {
  TippingWindow window(probeSettings());
  ASSERT_TRUE(load(window));
  ASSERT_EQ(pressUntilSettled(window), Check::Clicked);
  // The fetches and the image finish on their own time after the click, so the attributes are
  // polled until all three outcomes are there.
  ASSERT_TRUE(waitFor([&] {
    const QJsonObject d = dataset(window.page());
    return d.contains(QStringLiteral("fetch")) && d.contains(QStringLiteral("img")) &&
           d.contains(QStringLiteral("control"));
  }));
  const QJsonObject d = dataset(window.page());
  // This is the text that typeof yields for a missing name. A probe that never ran would leave an
  // empty string and fail here.
  EXPECT_EQ(d[QStringLiteral("qt")].toString(), QStringLiteral("undefined"));
  EXPECT_EQ(d[QStringLiteral("channel")].toString(), QStringLiteral("undefined"));
  EXPECT_EQ(d[QStringLiteral("fetch")].toString(), QStringLiteral("failed"));
  EXPECT_EQ(d[QStringLiteral("img")].toString(), QStringLiteral("failed"));
  EXPECT_EQ(d[QStringLiteral("control")].toString(), QStringLiteral("ok"));  // fetch works
  EXPECT_EQ(d[QStringLiteral("clicked")].toString(), QStringLiteral("yes"));
}

TEST_F(TippingWindowTest, AScriptThatCannotLoadIsReportedAsFailed) {
  TippingSettings s = probeSettings();
  s.widgetScript = QUrl(QStringLiteral("http://127.0.0.1:9/widget.js"));  // refused: not https
  TippingWindow window(s);
  // The page itself loads even though its script does not; the failure shows only when the button
  // is looked for.
  ASSERT_TRUE(load(window));
  EXPECT_EQ(pressUntilSettled(window), Check::Failed);
}

}  // namespace
}  // namespace trovik::host
