/*
 * Drives the file-backed secret store on a real folder below a temporary directory and checks both
 * what its calls return and what they leave on disk. The fixture's helpers run a store call to its
 * end on the event loop and flatten the layered result into a plain value the tests can compare.
 * Other helpers go round the store to plant file contents, read permission bits and find files put
 * aside.
 */
#include "host/net/file_secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/host_net/run_in_loop.h"
#include "tests/support/recording_logger.h"

namespace trovik::host::net {
namespace {

constexpr const char* SESSION = R"({"access_token":"eyJ.secret-access","refresh_token":"r-77"})";

class FileSecretStoreTest : public ::testing::Test {
 protected:
  QString folder() const {
    return temp.filePath(QStringLiteral("config/com.trovik.dabber.desktop"));
  }
  QString file() const { return QDir(folder()).filePath(QStringLiteral("secrets.json")); }
  // Keeps three outcomes apart: an absent key gives nullopt, while an unfinished or failed call
  // gives a text in parentheses, so neither can pass a comparison with nullopt.
  std::optional<std::string> read(const std::string& key) {
    const auto read = testing::runInLoop(store.read(key));
    if (!read) return "(not finished)";
    if (!read->ok()) return "(no answer)";
    return **read;
  }
  bool write(const std::string& key, const std::string& value) {
    return testing::runInLoop(store.write(key, value)).value_or(false);
  }
  bool remove(const std::string& key) {
    return testing::runInLoop(store.remove(key)).value_or(false);
  }
  void putFile(const QByteArray& text) {
    QDir().mkpath(folder());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QStringList keptAside() const {
    return QDir(folder()).entryList({QStringLiteral("secrets.json.unreadable-*")}, QDir::Files);
  }
  // The mask drops the file type bits, leaving permissions. A failed stat gives 0, which matches
  // none of the expected modes.
  static unsigned mode(const QString& path) {
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }

  // Declaration order matters: the store's initializer calls folder(), which needs temp, and takes
  // log.
  QTemporaryDir temp;
  testing::RecordingLogger log;
  FileSecretStore store{folder(), log};
};

TEST_F(FileSecretStoreTest, SecretsRoundTripInAPrivateFile) {
  EXPECT_EQ(read("switch2_social_auth"), std::nullopt);
  ASSERT_TRUE(write("switch2_social_auth", SESSION));
  ASSERT_TRUE(write("switch2_social_recovery", "ABCDE-FGHJK-MNPQR-STUVW"));
  EXPECT_EQ(read("switch2_social_auth"), SESSION);
  EXPECT_EQ(mode(file()), 0600u);
  EXPECT_EQ(mode(folder()), 0700u);

  // Another store on the same folder (another run of the program) sees them.
  FileSecretStore again(folder(), log);
  const auto fromAgain = testing::runInLoop(again.read("switch2_social_recovery"));
  ASSERT_TRUE(fromAgain && fromAgain->ok());
  EXPECT_EQ(**fromAgain, std::optional<std::string>("ABCDE-FGHJK-MNPQR-STUVW"));

  ASSERT_TRUE(remove("switch2_social_auth"));
  EXPECT_TRUE(remove("switch2_social_auth"));  // already gone
  EXPECT_EQ(read("switch2_social_auth"), std::nullopt);
  EXPECT_EQ(read("switch2_social_recovery"), "ABCDE-FGHJK-MNPQR-STUVW");
  EXPECT_EQ(mode(file()), 0600u);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileSecretStoreTest, AFileOpenToOthersBecomesPrivateAtTheNextWrite) {
  putFile(R"({"switch2_social_recovery":"ABCDE-FGHJK-MNPQR-STUVW"})");
  // Mode 0644. Writing a different key must tighten it to 0600 and still keep the planted entry.
  QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther | QFileDevice::ReadGroup);
  ASSERT_TRUE(write("switch2_social_auth", SESSION));
  EXPECT_EQ(mode(file()), 0600u);
  EXPECT_EQ(read("switch2_social_recovery"), "ABCDE-FGHJK-MNPQR-STUVW");
}

TEST_F(FileSecretStoreTest, AnUnusableFileReadsAsEmptyAndIsKeptAsideNotOverwritten) {
  // JSON cut off midway, valid JSON that is not an object, and bytes that are not UTF-8.
  for (const QByteArray& text : {QByteArray("{\"switch2_social_auth\": \"eyJ.secret-acc"),
                                 QByteArray("[1,2]"), QByteArray("\xff\xfe garbage")}) {
    putFile(text);
    EXPECT_EQ(read("switch2_social_auth"), std::nullopt) << text.data();
    ASSERT_EQ(keptAside().size(), 1) << text.data();
    QFile aside(QDir(folder()).filePath(keptAside().front()));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), text);
    // Clears the folder so that the next round again expects exactly one file put aside.
    aside.remove();
  }
  ASSERT_TRUE(write("switch2_social_auth", SESSION));
  EXPECT_EQ(read("switch2_social_auth"), SESSION);
  // "eyJ" occurs in the planted text and in SESSION, so finding it would mean a token was logged.
  // rfind with position 0 matches only at the start of the line.
  for (const auto& line : log.lines) {
    EXPECT_EQ(line.find("eyJ"), std::string::npos) << line;
    EXPECT_EQ(line.rfind("secrets: ", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace trovik::host::net
