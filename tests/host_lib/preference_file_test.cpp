/*
 * Checks the preference store against real temporary folders, looking at what lands on disk as
 * well as at what get returns. Two tests write through one object and read back with a second; the
 * other two put preferences.json in place by hand before the object is built.
 */
#include "host/lib/preference_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace trovik::host {
namespace {

// A file that cannot be opened gives empty bytes, just as an empty file does.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PreferenceFile, ValuesSurviveARestartAndTheFileIsTheUsersOnly) {
  QTemporaryDir tmp;
  const QString folder = tmp.filePath(QStringLiteral("com.trovik.dabber.desktop"));
  {
    // The inner scope ends this object before the next one opens the same folder, so the values
    // read below can only have come from disk.
    PreferenceFile prefs(folder);
    EXPECT_EQ(prefs.get("switch2_device_id"), std::nullopt);
    prefs.set("switch2_device_id", "0A:1B:2C:3D:4E:5F");
    prefs.set("switch2_hold_durations", R"({"1":30})");
    prefs.set("gone", "x");
    prefs.remove("gone");
  }
  PreferenceFile again(folder);
  EXPECT_EQ(again.get("switch2_device_id"), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(again.get("switch2_hold_durations"), R"({"1":30})");
  EXPECT_EQ(again.get("gone"), std::nullopt);
  const QString path = QDir(folder).filePath(QStringLiteral("preferences.json"));
  // The mask keeps just the read and write bits of group and others; the owner's own bits are not
  // compared.
  EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                        QFileDevice::WriteGroup | QFileDevice::WriteOther),
            0);
}

// Each save replaces the file (a new inode); re-storing a value must not, or the rig's
// reports, which re-store the same values many times a second, keep the disk busy.
TEST(PreferenceFile, StoringTheValueAlreadyThereDoesNotRewriteTheFile) {
  QTemporaryDir tmp;
  PreferenceFile prefs(tmp.path());
  const std::string path =
      QDir(tmp.path()).filePath(QStringLiteral("preferences.json")).toStdString();
  // Gives 0 while the file does not exist, which is why the first save is checked against 0 before
  // inodes are compared.
  const auto inode = [&] {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  prefs.set("switch2_device_type", "switch2");
  const auto first = inode();
  ASSERT_NE(first, 0u);
  prefs.set("switch2_device_type", "switch2");
  EXPECT_EQ(inode(), first);
  prefs.set("switch2_device_type", "switchgo");
  EXPECT_NE(inode(), first);
  // Read by a new object while the first is still alive: set has already written the value and
  // does not wait for destruction.
  EXPECT_EQ(PreferenceFile(tmp.path()).get("switch2_device_type"), "switchgo");
}

TEST(PreferenceFile, UnreadableFileCountsAsEmptyAndIsKeptAside) {
  // The first text does not parse, the next two are valid JSON without an object at the top, and
  // the last is a file of zero bytes.
  const std::vector<QByteArray> unreadable{"not json", "[1,2]", "\"text\"", ""};
  for (const QByteArray& text : unreadable) {
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("preferences.json"));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(text);
    }
    PreferenceFile prefs(tmp.path());
    EXPECT_EQ(prefs.get("anything"), std::nullopt);
    // Storing a value makes the store write its own file, so the old bytes must survive in the
    // copy set aside.
    prefs.set("switch2_nav_hidden", "1");
    const QStringList aside =
        QDir(tmp.path()).entryList({QStringLiteral("preferences.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << text.toStdString();
    EXPECT_EQ(readAll(QDir(tmp.path()).filePath(aside.front())), text);
  }
}

TEST(PreferenceFile, NonTextValuesAreIgnored) {
  QTemporaryDir tmp;
  {
    QFile f(QDir(tmp.path()).filePath(QStringLiteral("preferences.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The number 2 is not turned into the text "2", and one unusable member does not cost the file
    // its good ones.
    f.write(R"({"a":"1","b":2,"c":null})");
  }
  PreferenceFile prefs(tmp.path());
  EXPECT_EQ(prefs.get("a"), "1");
  EXPECT_EQ(prefs.get("b"), std::nullopt);
  EXPECT_EQ(prefs.get("c"), std::nullopt);
}

}  // namespace
}  // namespace trovik::host
