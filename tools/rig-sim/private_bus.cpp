/*
 * Runs a private dbus-daemon as a child process, configured from a temporary file. Starting it
 * yields the address line the daemon prints on its standard output. Destroying the object stops
 * the daemon.
 */
#include "tools/rig-sim/private_bus.h"

#include <sys/prctl.h>

#include <QTemporaryFile>
#include <csignal>

namespace trovik::rigsim {
namespace {

constexpr int START_LIMIT_MS = 5000;

constexpr char CONFIG[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>rig-sim</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateBus::~PrivateBus() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  // SIGTERM gets two seconds before SIGKILL follows; the last wait reaps the killed child.
  if (!daemon_.waitForFinished(2000)) daemon_.kill();
  daemon_.waitForFinished(1000);
}

Result<QString> PrivateBus::start() {
  QTemporaryFile config;
  if (!config.open() || config.write(CONFIG) < 0 || !config.flush())
    return fail("could not write the bus configuration");
  // The daemon dies with us, even when we are killed.
  daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // Keeps error output out of the address line and readable for the failure message.
  daemon_.setProcessChannelMode(QProcess::SeparateChannels);
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
  if (!daemon_.waitForStarted(START_LIMIT_MS))
    return fail("could not start dbus-daemon: " + daemon_.errorString().toStdString());
  // A partial line is not enough, so this waits for the line end. By then the daemon has read the
  // temporary file, which is deleted on return.
  while (!daemon_.canReadLine()) {
    if (!daemon_.waitForReadyRead(START_LIMIT_MS))
      return fail("dbus-daemon printed no address: " +
                  QString::fromLocal8Bit(daemon_.readAllStandardError()).toStdString());
  }
  return QString::fromUtf8(daemon_.readLine()).trimmed();
}

}  // namespace trovik::rigsim
