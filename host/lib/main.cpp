// trovik_controller: the desktop program. Builds the host command table and the
// application model, then shows the one window with the embedded page.
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QMetaObject>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/extras/tipping_commands.h"
#include "app/extras/tipping_flow.h"
#include "app/page_contract.h"
#include "app/settings/diagnostics_report.h"
#include "app/settings/diagnostics_secrets.h"
#include "app/shell/app_model.h"
#include "automation/home_assistant_bridge.h"
#include "community/backend_client.h"
#include "core/command_table.h"
#include "core/log.h"
#include "host/ble/ble_backend_bluez.h"
#include "host/ble/ble_bridge.h"
#include "host/lib/app_icon.h"
#include "host/lib/app_identity.h"
#include "host/lib/app_page.h"
#include "host/lib/asset_scheme.h"
#include "host/lib/desktop_notifier.h"
#include "host/lib/diagnostics_commands.h"
#include "host/lib/diagnostics_host.h"
#include "host/lib/heap_upkeep.h"
#include "host/lib/host_logger.h"
#include "host/lib/host_shell.h"
#include "host/lib/log_folder.h"
#include "host/lib/main_window.h"
#include "host/lib/preference_file.h"
#include "host/lib/qt_clock.h"
#include "host/lib/quiet_logging.h"
#include "host/lib/quit_signals.h"
#include "host/lib/release_at_exit.h"
#include "host/lib/single_instance.h"
#include "host/lib/software_rendering.h"
#include "host/lib/startup_failure.h"
#include "host/lib/system_commands.h"
#include "host/lib/system_random.h"
#include "host/lib/tipping_settings.h"
#include "host/lib/tipping_window.h"
#include "host/lib/window_state.h"
#include "host/lib/window_visibility.h"
#include "host/local_server/local_control_server.h"
#include "host/local_server/local_host_commands.h"
#include "host/local_server/overlay_page.h"
#include "host/net/backend_settings_of_build.h"
#include "host/net/mosquitto_mqtt_client.h"
#include "host/net/qt_http_transport.h"
#include "host/net/qt_websocket_transport.h"
#include "host/net/system_secret_store.h"
#include "host/update/host_updater.h"
#include "host/update/update_settings.h"

namespace {

// The identity in the executable's metadata: a section that `readelf -p .trovik.identity`
// prints (Windows builds carry the same values in their version resource).
[[gnu::used, gnu::section(".trovik.identity")]] const char IDENTITY_NOTE[] =
    "product=" TROVIK_PRODUCT_NAME
    "\n"
    "version=" TROVIK_VERSION
    "\n"
    "file-version=" TROVIK_FILE_VERSION
    "\n"
    "identifier=" TROVIK_APP_ID
    "\n"
    "package=" TROVIK_PACKAGE_NAME
    "\n"
    "description=Trovik Switch Controller for desktop\n"
    "company=trovik\n";

[[noreturn]] void failStartup(const std::string& reason) {
  std::fprintf(stderr, "%s\n", trovik::host::startupFailureText(reason).c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// Qt's own messages go where the program's lines go (the log file too) once that is set up.
trovik::Logger* qtMessageLog = nullptr;

// A fatal Qt message (no display, the web engine's helper missing) ends start-up with the
// message as the reason instead of an abort.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) failStartup(message.toStdString());
  const QString line = qFormatLogMessage(type, context, message);
  if (qtMessageLog != nullptr)
    qtMessageLog->log(line.toStdString());
  else
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

// The diagnostics file's text from what the program knows now.
trovik::Task<std::string> diagnosticsReport(trovik::app::AppModel& model,
                                            trovik::host::PreferenceFile& prefs,
                                            trovik::SecretStore& secrets,
                                            trovik::host::HostLogger& log) {
  using namespace trovik;
  const auto& history = model.history().entries();
  app::DiagnosticsInput input{.program = host::programFacts(),
                              .platform = host::platformFacts(),
                              .bluetooth = host::bluetoothFacts(QDBusConnection::systemBus()),
                              .rig = &model.rig().getState(),
                              .history = {history.begin(), history.end()},
                              .preferences = prefs.all(),
                              .logLines = log.recentLines(),
                              .secrets = {}};
  std::vector<std::string> known = co_await app::knownSecrets(prefs, secrets);
  input.secrets = std::move(known);
  co_return app::diagnosticsText(input);
}

// One copy per user. A later start asks the running copy to bring its window to the front
// and ends before it touches the rig, the local API's port or the broker: the exit code,
// or none when this process is the one to run.
std::optional<int> leaveToRunningCopy(trovik::host::SingleInstance& instance) {
  using trovik::host::InstanceClaim;
  switch (instance.claim(std::chrono::seconds(10))) {
    case InstanceClaim::First:
    case InstanceClaim::Unchecked:
      return std::nullopt;
    case InstanceClaim::HandedOver:
      std::fprintf(stderr, "%s is already running; its window was brought to the front.\n",
                   trovik::host::PRODUCT_NAME);
      return 0;
    case InstanceClaim::NoAnswer:
      std::fprintf(stderr, "%s is already running but did not answer; not starting again.\n",
                   trovik::host::PRODUCT_NAME);
      return 1;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace trovik;
  host::mapLargeBlocksApart();
  // Every line also goes to a log file in the per-user state folder, written by a thread of
  // its own; a folder that cannot be written costs one line on standard error.
  host::LogFile logFile(
      {.folder = host::logFolderOfThisSystem(host::IDENTIFIER)}, [](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
      });
  host::HostLogger log(&logFile, stderr);
  qtMessageLog = &log;
  if (auto problem = host::displayProblem(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                          std::getenv("WAYLAND_DISPLAY")))
    failStartup(*problem);
  qInstallMessageHandler(onQtMessage);
  host::quietEngineStartupLog();
  // Chromium refuses to start its sandbox as root; only then the web engine runs without it.
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  host::preferSoftwareRendering();

  host::registerAssetScheme();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(host::IDENTIFIER));
  QApplication::setApplicationDisplayName(QString::fromLatin1(host::PRODUCT_NAME));
  QApplication::setApplicationVersion(QString::fromLatin1(host::VERSION));
  QApplication::setDesktopFileName(QString::fromLatin1(host::IDENTIFIER));
  QApplication::setWindowIcon(host::appIcon());
  const host::HeapTrimmer heapTrimmer;
  host::SingleInstance instance(host::runtimeFolder(), QString::fromLatin1(host::IDENTIFIER));
  if (const std::optional<int> code = leaveToRunningCopy(instance)) return *code;

  const auto openUrl = [](const std::string& url) {
    return host::openInSystem(QUrl(QString::fromStdString(url)));
  };
  // The new process must find the program free, or it would hand over to this one and end.
  const auto restart = [&instance] {
    instance.release();
    QProcess::startDetached(QApplication::applicationFilePath(), QApplication::arguments().mid(1));
    QApplication::quit();
  };
  CommandTable commands;
  host::addSystemCommands(commands, {openUrl, restart});

  QtClock clock;
  host::SystemRandom random;
  const QString configFolder = QString::fromStdString(
      host::configFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), host::IDENTIFIER));
  host::PreferenceFile prefs(configFolder);

  // The backend client of the community features and remote control. It sends nothing until
  // the user turns Social on; the account's secrets stay in the system's secret service (or
  // a private file where none runs).
  host::net::QtHttpTransport http(clock);
  host::net::QtWebSocketTransport webSockets(clock);
  host::net::SystemSecretStore secrets(configFolder, log);
  const community::BackendSettings backendSettings = host::net::backendSettingsFromEnvironment();
  community::BackendClient backend(clock, http, webSockets, secrets, prefs, log, backendSettings);
  // Home Assistant's MQTT broker: idle (no connection, no traffic) until Settings turns it on.
  host::net::MosquittoMqttClient mqtt;

  // The BLE bridge's host half on BlueZ (the system bus, or DBUS_SYSTEM_BUS_ADDRESS).
  ble::BleBackendBluez bleBackend(QDBusConnection::systemBus());
  ble::BleBridge bleBridge(bleBackend, clock, commands, log);
  bleBridge.registerCommands();

  // The local control API listens for the life of the process. Its request threads hand
  // commands to the main thread, where the command table and the rig live. It also serves the
  // stream overlay page compiled into the program.
  local::ServerOptions localOptions;
  localOptions.overlayPage = std::string(local::overlayPage());
  local::LocalControlServer localServer(
      std::move(localOptions),
      [&app, &commands](const std::string& event, const Json& payload) {
        QMetaObject::invokeMethod(
            &app, [&commands, event, payload] { commands.emit(event, payload); },
            Qt::QueuedConnection);
      },
      log);
  local::registerLocalCommands(commands, localServer);
  local::raiseDescriptorLimit(local::ServerOptions{}.maxStreams);
  localServer.start();

  // "Buy me a dab": the tipping service's widget runs in a window of its own, away from the
  // page bridge, or its page opens in the browser.
  const host::TippingSettings tipSettings = host::tippingSettingsOfBuild();
  host::TippingWindow tippingWindow(tipSettings);
  app::TippingFlow tipping(clock, tippingWindow.widget(), openUrl,
                           tipSettings.page.toString().toStdString());
  app::registerTippingCommands(commands, tipping);

  host::DesktopNotifier notifier;
  host::update::HostUpdater updater(clock, log, host::update::updateSettingsFromEnvironment(log),
                                    host::VERSION, restart);
  app::AppModel model(clock, commands, prefs, random, log, notifier, updater.service(),
                      {backend, secrets, backendSettings});
  model.start();

  // Home Assistant through MQTT discovery: the bridge reads the hub's status and runs its
  // commands through the hub; the stored broker settings (with the password from the secret
  // store) reach it now and at every Save in Settings. Going out of scope at exit, it
  // publishes "offline" before it disconnects, and the client hands that to the socket.
  automation::HomeAssistantBridge homeAssistant(
      clock, mqtt, log, model.hub(), random,
      {automation::homeAssistantNodeId(prefs, random), host::VERSION});
  const Subscription homeAssistantStatus =
      homeAssistant.onStatusChanged([&model](const automation::HomeAssistantStatus& s) {
        model.homeAssistant().statusChanged(s);
      });
  model.homeAssistant().attach(
      [&homeAssistant](automation::MqttBrokerSettings settings) {
        homeAssistant.configure(std::move(settings));
      },
      [&homeAssistant](bool allowed) { homeAssistant.setStartAllowed(allowed); });

  const std::vector<const char*> events = app::pageEvents();
  host::HostShell shell(commands, {events.begin(), events.end()});
  shell.open();
  // Closing the main window ends the program; quitting also closes the tipping window.
  QObject::connect(&shell.window(), &host::MainWindow::closed, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  QObject::connect(&instance, &host::SingleInstance::activationRequested, &shell.window(),
                   &host::MainWindow::bringToFront);
  host::followWindowVisibility(
      shell.window(), [&model](bool visible) { model.alerts().setWindowVisible(visible); });
  host::followWindowFocus(
      shell.window(), [&model](bool focused) { model.sessionNotices().setWindowFocused(focused); });
  // A quit signal ends the program as closing the window does: the window state is saved,
  // the event loop ends, then the automation channels stop (the backend hears that remote
  // control is no longer live here) and the rig link is released.
  // Settings → "Save diagnostics…" and "Open the log folder".
  host::addDiagnosticsCommands(
      commands,
      {.pickSavePath =
           [&shell](const std::string& suggested) {
             return host::askSavePath(&shell.window(), suggested);
           },
       .suggestedPath = host::suggestedDiagnosticsPath,
       .report = [&] { return diagnosticsReport(model, prefs, secrets, log); },
       .writeFile = host::writePrivateTextFile,
       .openLogFolder =
           [&logFile] { return host::openFolderInSystem(logFile.path().parent_path().string()); }});
  host::QuitSignals quitSignals([&shell](int) {
    shell.window().close();
    QApplication::quit();
  });
  const int code = app.exec();
  host::finishBeforeExit(model.shutdown(), std::chrono::seconds(2));
  host::releaseRigLink(commands, std::chrono::seconds(2));
  (void)IDENTITY_NOTE;
  qtMessageLog = nullptr;
  return code;
}
