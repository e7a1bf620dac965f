/*
 * Tests the check for a usable display twice: as a function fed with the values of the environment
 * variables, and through the real program started with no display variables. The second shows that
 * the finding really ends the process with its error text.
 */
#include "host/lib/startup_failure.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace trovik::host {
namespace {

// A null pointer stands for a variable that is not set, and problem is the expected answer.
struct DisplayCase {
  const char* platform;
  const char* display;
  const char* wayland;
  bool problem;
};

TEST(StartupFailure, KnowsWhenThereIsNoDisplay) {
  // A named platform needs its own display: xcb fails with only wayland-0, and wayland fails with
  // only :0. An empty platform counts as none named, so :1 is enough.
  const std::vector<DisplayCase> cases{
      {nullptr, nullptr, nullptr, true},   {nullptr, "", "", true},
      {nullptr, ":99", nullptr, false},    {nullptr, nullptr, "wayland-0", false},
      {"xcb", nullptr, "wayland-0", true}, {"xcb", ":0", nullptr, false},
      {"wayland", ":0", nullptr, true},    {"offscreen", nullptr, nullptr, false},
      {"", ":1", nullptr, false},
  };
  for (const DisplayCase& c : cases) {
    EXPECT_EQ(displayProblem(c.platform, c.display, c.wayland).has_value(), c.problem)
        << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-") << " "
        << (c.wayland ? c.wayland : "-");
  }
}

// The real program without a display: one line on standard error, a non-zero exit, and
// no window.
TEST(StartupFailure, ProgramWithoutADisplayExitsWithTheErrorText) {
  const std::vector<std::pair<const char*, const char*>> environments{
      {"QT_QPA_PLATFORM", ""},     // the desktop's choice, no DISPLAY
      {"QT_QPA_PLATFORM", "xcb"},  // X asked for, no DISPLAY
  };
  for (const auto& [name, value] : environments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variables of the session running the tests are inherited, so both displays must be taken
    // out.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TROVIK_CONTROLLER), {});
    // A program that stayed running would fail here after 30 seconds.
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_NE(program.exitCode(), 0);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.startsWith(QStringLiteral("error while running the app: no display")))
        << err.toStdString();
  }
}

}  // namespace
}  // namespace trovik::host
