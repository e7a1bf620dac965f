/*
 * Exercises fetching, verifying and installing an update against a local HTTP server with real
 * minisign signatures. offerRelease() publishes a manifest and a package, service() builds a
 * channel with the current limits and an update service on top, and check() and install() run that
 * service's tasks to their end. The virtual clock moves only when a test advances it, so its time
 * limits cannot expire during real network waits. The fake installer keeps the bytes it is given,
 * and a counter records requested restarts.
 */
#include "host/update/qt_update_channel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>

#include "app/alerts/update_service.h"
#include "core/virtual_clock.h"
#include "tests/host_update/local_http_server.h"
#include "tests/host_update/minisign_tool.h"
#include "tests/host_update/qt_core_app.h"
#include "tests/support/recording_logger.h"

namespace trovik::host::update {
namespace {

using namespace std::chrono_literals;
using Form = testing::MinisignTool::Form;
using Kind = app::DownloadEvent::Kind;

// Expects a task that was already started, and leaves it with the caller, who reads the result.
// The wait is bounded by real time, not by the virtual clock.
template <typename T>
bool runUntilDone(Task<T>& task) {
  return testing::runLoopUntil([&] { return task.done(); });
}

// Reads the package during the call, so tests compare what lay at the path at that moment,
// whatever happens to the file later.
class FakeInstaller final : public PackageInstaller {
 public:
  Result<void> install(const QString& path) override {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail("unreadable package");
    installed.push_back(f.readAll());
    return {};
  }
  std::vector<QByteArray> installed;
};

// The signature is base64-encoded as a whole, which keeps its line breaks out of the JSON. In the
// raw string, \n stays a JSON escape and becomes a real line break only when parsed. The linux
// entry is fixed, whatever version is passed.
std::string manifest(const char* version, const QUrl& package, const std::string& signature) {
  const QByteArray sig = QByteArray::fromStdString(signature).toBase64();
  return std::string(R"({"version":")") + version + R"(","notes":"Faster.\nSafer.",)" +
         R"("pub_date":"2026-12-01T00:00:00Z","platforms":{"windows-x86_64":{"url":")" +
         package.toString().toStdString() + R"(","signature":")" + sig.toStdString() +
         R"("}},"linux":{"url":"https://updates.example/trovik-1.5.0.flatpak"}})";
}

class QtUpdateChannelTest : public ::testing::Test, private testing::WithQtApp {
 protected:
  // The served bytes and the signature are separate arguments, so a test can pair a signature with
  // bytes it was not made for. A later call replaces both answers.
  void offerRelease(const char* version, const QByteArray& served, const std::string& signature) {
    server.answer(QStringLiteral("/latest.json"),
                  {200,
                   QByteArray::fromStdString(
                       manifest(version, server.url(QStringLiteral("/pkg.msi")), signature)),
                   true, false});
    server.answer(QStringLiteral("/pkg.msi"), {200, served, true, false});
  }

  // Copies the size limits as they stand, so a test must change manifestMax or packageMax before
  // calling. Each call also replaces `channel`, so finish with one service before asking for the
  // next.
  app::UpdateService service(app::UpdatePath path, QUrl manifestUrl = {}) {
    if (manifestUrl.isEmpty()) manifestUrl = server.url(QStringLiteral("/latest.json"));
    channel = std::make_unique<QtUpdateChannel>(
        network, clock, installer,
        UpdateChannelConfig{manifestUrl, maker.pubBase64(), 10s, 30s, work.path(), manifestMax,
                            packageMax},
        log);
    // "windows-x86_64" matches the platform key in manifest(), and "1.4.2" is the installed
    // version that offers are compared with.
    return app::UpdateService(
        *channel, {path, "windows-x86_64", "1.4.2"}, [this] { ++restarts; }, log);
  }

  // No offer and an unfinished check both return none, but the latter also fails the test.
  std::optional<app::UpdateOffer> check(app::UpdateService& s) {
    auto task = s.checkForUpdate();
    task.start();
    if (!runUntilDone(task)) {
      ADD_FAILURE() << "the update check did not finish";
      return std::nullopt;
    }
    return task.result();
  }

  // Passes no address or version to the service, so the tests run check() first to find the offer.
  Result<void> install(app::UpdateService& s) {
    auto task = s.installUpdate("desktop", {});
    task.start();
    if (!runUntilDone(task)) return fail("the install did not finish");
    return task.result();
  }

  VirtualClock clock;
  QNetworkAccessManager network;
  testing::LocalHttpServer server;
  testing::MinisignTool tool;
  testing::MinisignTool::KeyPair maker = tool.generate(QStringLiteral("maker"));
  testing::RecordingLogger log;
  FakeInstaller installer;
  QTemporaryDir work;
  // Declared after the network, clock, installer, log and work folder it is built from, so it is
  // destroyed before them.
  std::unique_ptr<QtUpdateChannel> channel;
  int restarts = 0;
  // 1 << 20 is 1 MiB and 512 << 20 is 512 MiB, both far above what the ordinary tests serve.
  qint64 manifestMax = qint64{1} << 20;
  qint64 packageMax = qint64{512} << 20;
  QByteArray package = QByteArray("trovik installer payload ").repeated(20000);  // ~500 KB
};

TEST_F(QtUpdateChannelTest, ManualPathComparesTheServedVersionNumerically) {
  struct Case {
    const char* version;
    bool offered;
  };
  // 1.4.10 is the telling case: as text it sorts before 1.4.2, but as numbers 10 is greater than
  // 2. The equal version and the lower one must give no offer.
  for (const Case c : {Case{"1.4.2", false}, Case{"1.4.10", true}, Case{"1.5.0-beta", true},
                       Case{"1.4.1", false}}) {
    offerRelease(c.version, package, tool.sign(maker, package, Form::Prehashed));
    auto s = service(app::UpdatePath::Manual);
    const auto offer = check(s);
    ASSERT_EQ(offer.has_value(), c.offered) << c.version;
    if (!offer) continue;
    EXPECT_EQ(*offer, (app::UpdateOffer{c.version, "Faster.\nSafer.",
                                        "https://updates.example/trovik-1.5.0.flatpak", true}));
  }
  EXPECT_TRUE(server.requests().back().contains("Cache-Control: no-cache"));
}

TEST_F(QtUpdateChannelTest, UnreachableOrFailingManifestOffersNothing) {
  QUrl closed;
  {
    // Going out of scope stops this server, which leaves an address where it no longer listens.
    testing::LocalHttpServer gone;
    closed = gone.url(QStringLiteral("/latest.json"));
  }
  auto unreachable = service(app::UpdatePath::Manual, closed);
  EXPECT_FALSE(check(unreachable));
  auto missing = service(app::UpdatePath::Manual, server.url(QStringLiteral("/nothing.json")));
  EXPECT_FALSE(check(missing));
  EXPECT_TRUE(installer.installed.empty());
}

TEST_F(QtUpdateChannelTest, ManifestThatNeverArrivesGivesUpAfterTenSeconds) {
  // The last flag makes the server take the request and stay silent.
  server.answer(QStringLiteral("/latest.json"), {200, {}, true, true});
  auto s = service(app::UpdatePath::Manual);
  auto task = s.checkForUpdate();
  task.start();
  // The clock may move only once the request has arrived; otherwise the time could pass before the
  // fetch is under way.
  ASSERT_TRUE(testing::runLoopUntil([&] { return !server.requests().isEmpty(); }));
  // One millisecond short of the 10 s limit set in service(). The next step reaches exactly 10,000
  // ms, and the task must finish inside advance(), without another run of the loop.
  clock.advance(9999ms);
  EXPECT_FALSE(task.done());
  clock.advance(1ms);
  ASSERT_TRUE(task.done());
  EXPECT_FALSE(task.result());
}

TEST_F(QtUpdateChannelTest, GoodPackageReachesTheInstallerWithProgressInOrder) {
  for (const Form form : {Form::Prehashed, Form::Legacy}) {
    installer.installed.clear();
    offerRelease("1.5.0", package, tool.sign(maker, package, form));
    auto s = service(app::UpdatePath::InPlace);
    ASSERT_TRUE(check(s));
    std::vector<app::DownloadEvent> events;
    // Goes to the channel directly to observe its events. The signature is base64 here, as in the
    // manifest, while other direct calls pass the plain text; both are accepted.
    auto task = channel->installPackage(
        {server.url(QStringLiteral("/pkg.msi")).toString().toStdString(),
         QByteArray::fromStdString(tool.sign(maker, package, form)).toBase64().toStdString(),
         "1.5.0"},
        [&](const app::DownloadEvent& e) { events.push_back(e); });
    task.start();
    ASSERT_TRUE(runUntilDone(task));
    EXPECT_TRUE(task.result());
    ASSERT_EQ(installer.installed.size(), 1U);
    EXPECT_EQ(installer.installed[0], package);
    ASSERT_GE(events.size(), 2U);
    EXPECT_EQ(events[0],
              (app::DownloadEvent{Kind::Started, static_cast<std::uint64_t>(package.size())}));
    // How many chunks arrive depends on how the network splits the body, so only their kind and
    // their total length are checked.
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i < events.size(); ++i) {
      EXPECT_EQ(events[i].kind, Kind::Chunk);
      sum += events[i].length;
    }
    EXPECT_EQ(sum, static_cast<std::uint64_t>(package.size()));
  }
}

TEST_F(QtUpdateChannelTest, InstallThroughTheServiceRestartsOnceInstalled) {
  offerRelease("1.5.0", package, tool.sign(maker, package, Form::Prehashed));
  auto s = service(app::UpdatePath::InPlace);
  ASSERT_TRUE(check(s));
  EXPECT_TRUE(install(s));
  EXPECT_EQ(installer.installed.size(), 1U);
  EXPECT_EQ(restarts, 1);
}

TEST_F(QtUpdateChannelTest, TamperedPackageIsNeverInstalled) {
  QByteArray tampered = package;
  // Index 1234 is offset 9 in the 25-byte phrase, an 's'. The size is unchanged, so only the
  // signature check can notice.
  tampered[1234] = '!';
  offerRelease("1.5.0", tampered, tool.sign(maker, package, Form::Prehashed));
  auto s = service(app::UpdatePath::InPlace);
  ASSERT_TRUE(check(s));
  const auto r = install(s);
  ASSERT_FALSE(r);
  // The channel puts its own prefix before the verifier's message.
  EXPECT_EQ(r.error(), "update package refused: signature does not match the package");
  EXPECT_TRUE(installer.installed.empty());
  EXPECT_EQ(restarts, 0);
}

TEST_F(QtUpdateChannelTest, PackageSignedByAnotherKeyIsNeverInstalled) {
  const auto other = tool.generate(QStringLiteral("other"));
  // The package is intact and its signature is valid, but under a key other than the configured
  // one.
  offerRelease("1.5.0", package, tool.sign(other, package, Form::Legacy));
  auto s = service(app::UpdatePath::InPlace);
  ASSERT_TRUE(check(s));
  const auto r = install(s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "update package refused: signed with another key");
  EXPECT_TRUE(installer.installed.empty());
}

// Regression: the trusted comment was checked but not compared, so a signed older package
// could be offered as the newer version.
TEST_F(QtUpdateChannelTest, APackageSignedForAnotherVersionIsNeverInstalled) {
  // All three comments are properly signed, so only the version comparison can refuse them. They
  // name an older version, no version, and one that merely begins with 1.5.0. The default comment,
  // "version:1.5.0 trovik test package", passes in other tests, so text after a space does no
  // harm.
  for (const char* trusted : {"version:1.4.9", "trovik test package", "version:1.5.0-old"}) {
    offerRelease("1.5.0", package,
                 tool.sign(maker, package, Form::Prehashed, QString::fromUtf8(trusted)));
    auto s = service(app::UpdatePath::InPlace);
    ASSERT_TRUE(check(s));
    const auto r = install(s);
    ASSERT_FALSE(r) << trusted;
    EXPECT_EQ(r.error(), "update package refused: signed for another version");
  }
  EXPECT_TRUE(installer.installed.empty());
}

// Regression: manifest and package were read whole with no limit, and plain http was
// accepted from anywhere.
TEST_F(QtUpdateChannelTest, SizesAreBoundedAndPlainHttpComesOnlyFromThisComputer) {
  offerRelease("1.5.0", package, tool.sign(maker, package, Form::Prehashed));
  manifestMax = 100;
  // Called for the channel it builds with the 100-byte limit; the returned service itself is not
  // used.
  auto small = service(app::UpdatePath::InPlace);
  auto fetched = channel->fetchManifest();
  fetched.start();
  ASSERT_TRUE(runUntilDone(fetched));
  const auto large = fetched.result();
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error(), "the update manifest is too large");

  // Raised again so that the manifest gets through and the package limit alone decides: 500,000
  // bytes against 1,000.
  manifestMax = qint64{1} << 20;
  packageMax = 1000;
  auto s = service(app::UpdatePath::InPlace);
  ASSERT_TRUE(check(s));
  const auto tooLarge = install(s);
  ASSERT_FALSE(tooLarge);
  EXPECT_EQ(tooLarge.error(), "download failed: the package is larger than 1000 bytes");
  EXPECT_TRUE(installer.installed.empty());

  auto plain = service(app::UpdatePath::InPlace, QUrl(QStringLiteral("http://updates.example/m")));
  auto refused = channel->fetchManifest();
  refused.start();
  ASSERT_TRUE(runUntilDone(refused));
  EXPECT_EQ(refused.result().error(), "the update manifest address is not https");
  auto elsewhere = channel->installPackage(
      {"http://updates.example/p.msi", tool.sign(maker, package, Form::Prehashed), "1.5.0"},
      [](const app::DownloadEvent&) {});
  elsewhere.start();
  ASSERT_TRUE(runUntilDone(elsewhere));
  EXPECT_EQ(elsewhere.result().error(), "update package address is not an https address");
}

TEST_F(QtUpdateChannelTest, PackageAddressesOutsideTheWebAreRefused) {
  QTemporaryDir local;
  const QString path = local.filePath(QStringLiteral("p.msi"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(package);
  // Closing writes out the buffered bytes, so a complete and correctly signed package exists at
  // the path and only its address can be the reason for refusal.
  f.close();
  auto s = service(app::UpdatePath::InPlace);
  auto task = channel->installPackage({QUrl::fromLocalFile(path).toString().toStdString(),
                                       tool.sign(maker, package, Form::Prehashed), "1.5.0"},
                                      [](const app::DownloadEvent&) {});
  task.start();
  ASSERT_TRUE(runUntilDone(task));
  // Refused for its address, before anything is fetched (a fetched file:// reply would fail
  // anyway, for want of an HTTP status).
  const auto refused = task.result();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "update package address is not an https address");
  EXPECT_TRUE(installer.installed.empty());
}

TEST_F(QtUpdateChannelTest, UnannouncedLengthStartsWithATotalOfZero) {
  // Without a Content-Length the total is unknown in advance. The Started event then carries 0,
  // and the installation must still succeed.
  server.answer(QStringLiteral("/pkg.msi"), {200, package, false, false});
  auto s = service(app::UpdatePath::InPlace);
  std::vector<app::DownloadEvent> events;
  auto task =
      channel->installPackage({server.url(QStringLiteral("/pkg.msi")).toString().toStdString(),
                               tool.sign(maker, package, Form::Prehashed), "1.5.0"},
                              [&](const app::DownloadEvent& e) { events.push_back(e); });
  task.start();
  ASSERT_TRUE(runUntilDone(task));
  EXPECT_TRUE(task.result());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], (app::DownloadEvent{Kind::Started, 0}));
}

}  // namespace
}  // namespace trovik::host::update
