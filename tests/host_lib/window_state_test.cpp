/*
 * Covers the saved window state in two layers: the conversion to and from JSON text, keyed by
 * window name, and the file that holds this text in the config folder. Both layers answer unusable
 * input with no state at all, so a caller needs only one fallback. The choice of config folder is
 * tested as a plain function of the environment values.
 */
#include "host/lib/window_state.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "host/lib/window_state_file.h"

namespace trovik::host {
namespace {

TEST(WindowState, RoundTripsSizePositionAndMaximised) {
  // A negative x is a legal position, as on a screen left of the main one. The last state sits
  // exactly on the minimum size and must come back unchanged.
  const std::vector<WindowState> states{
      {10, 20, 800, 600, false}, {-1200, 40, 460, 900, true}, {0, 0, MIN_WIDTH, MIN_HEIGHT, false}};
  for (const WindowState& s : states) {
    EXPECT_EQ(parseWindowState(serializeWindowState("main", s), "main"), s);
  }
}

TEST(WindowState, UnusableTextGivesNoState) {
  // One bad member discards the whole state; nothing is filled in or converted. The text "500" is
  // not taken as a number, 1.5 is not rounded, 1 is not taken as true, and 99999999999 is beyond a
  // 32-bit int, whose largest value is 2147483647.
  const std::vector<std::pair<const char*, std::string>> cases{
      {"empty", ""},
      {"not json", "{\"main\": {"},
      {"no such window", R"({"other":{"x":1,"y":2,"width":500,"height":600,"maximized":false}})"},
      {"missing member", R"({"main":{"x":1,"y":2,"width":500,"maximized":false}})"},
      {"text size", R"({"main":{"x":1,"y":2,"width":"500","height":600,"maximized":false}})"},
      {"fraction", R"({"main":{"x":1.5,"y":2,"width":500,"height":600,"maximized":false}})"},
      {"flag as number", R"({"main":{"x":1,"y":2,"width":500,"height":600,"maximized":1}})"},
      {"absurd size",
       R"({"main":{"x":1,"y":2,"width":99999999999,"height":600,"maximized":false}})"},
      {"array", "[1,2,3]"},
  };
  for (const auto& [name, text] : cases)
    EXPECT_EQ(parseWindowState(text, "main"), std::nullopt) << name;
}

TEST(WindowState, SizeBelowTheMinimumIsRaisedToIt) {
  // Unlike a member of the wrong type, a size that is too small keeps the state: 100 by 200
  // becomes the minimum in both directions.
  const auto s = parseWindowState(
      R"({"main":{"x":5,"y":6,"width":100,"height":200,"maximized":false}})", "main");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, MIN_WIDTH);
  EXPECT_EQ(s->height, MIN_HEIGHT);
}

TEST(WindowState, ConfigFolderIsNamedAfterTheIdentifier) {
  const char* id = "com.trovik.dabber.desktop";
  EXPECT_EQ(configFolder("/x/cfg", "/home/u", id), "/x/cfg/com.trovik.dabber.desktop");
  // The trailing slash must not end up doubled in the result.
  EXPECT_EQ(configFolder("/x/cfg/", "/home/u", id), "/x/cfg/com.trovik.dabber.desktop");
  EXPECT_EQ(configFolder(nullptr, "/home/u", id), "/home/u/.config/com.trovik.dabber.desktop");
  EXPECT_EQ(configFolder("", "/home/u", id), "/home/u/.config/com.trovik.dabber.desktop");
  // A relative path is treated like an unset or empty one, so the folder does not depend on where
  // the program was started.
  EXPECT_EQ(configFolder("relative", "/home/u", id), "/home/u/.config/com.trovik.dabber.desktop");
}

TEST(WindowStateFile, SavesAtomicallyInANewFolderAndLoadsBack) {
  QTemporaryDir tmp;
  // Neither cfg nor the folder below it exists yet, so saving has to create both levels.
  const QString folder = tmp.filePath(QStringLiteral("cfg/com.trovik.dabber.desktop"));
  const WindowState s{30, 40, 700, 800, true};
  ASSERT_TRUE(saveWindowState(folder, QStringLiteral("main"), s));
  EXPECT_EQ(loadWindowState(folder, QStringLiteral("main")), s);
  EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
  // Only the state file is left: the temporary file was renamed over it.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral(".window-state.json")});
}

TEST(WindowStateFile, MissingOrUnreadableFileKeepsTheConfiguredSize) {
  QTemporaryDir tmp;
  // The folder exists here but holds no state file, as on a first start.
  EXPECT_EQ(loadWindowState(tmp.path(), QStringLiteral("main")), std::nullopt);
  QFile broken(QDir(tmp.path()).filePath(QStringLiteral(".window-state.json")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("\x00\xff garbage");
  // Closing flushes the file before it is loaded.
  broken.close();
  EXPECT_EQ(loadWindowState(tmp.path(), QStringLiteral("main")), std::nullopt);
}

}  // namespace
}  // namespace trovik::host
