/*
 * Runs the command-line minisign program to make key pairs and detached signatures. Key files,
 * signed data and signature files all live in one temporary folder that goes away with the tool
 * object, so a KeyPair is usable only as long as its tool. A step that goes wrong is reported as a
 * failure of the running test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

// Keys and signatures made by Debian's minisign, in a temporary folder.
namespace trovik::testing {

class MinisignTool {
 public:
  // Holds paths, not contents: each call of pubText() reads the file again.
  struct KeyPair {
    QString pub;
    QString sec;
    std::string pubText() const { return readText(pub); }
    // The .pub file base64-encoded as one text, as the build setting stores it.
    std::string pubBase64() const {
      return QByteArray::fromStdString(pubText()).toBase64().toStdString();
    }
  };
  enum class Form { Prehashed, Legacy };

  KeyPair generate(const QString& name) {
    KeyPair k{dir_.filePath(name + QStringLiteral(".pub")),
              dir_.filePath(name + QStringLiteral(".key"))};
    // -W creates the secret key without a password, so neither this step nor signing has to ask
    // for one.
    run({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), k.pub,
         QStringLiteral("-s"), k.sec});
    return k;
  }

  // The .minisig text of `data` signed with `key`.
  std::string sign(const KeyPair& key, const QByteArray& data, Form form,
                   const QString& trusted = QStringLiteral("version:1.5.0 trovik test package")) {
    // The counter gives each call its own file, data-1, data-2 and so on, so signatures do not
    // overwrite each other.
    const QString file = dir_.filePath(QStringLiteral("data-%1").arg(++files_));
    writeFile(file, data);
    QStringList args{QStringLiteral("-S"),
                     QStringLiteral("-s"),
                     key.sec,
                     QStringLiteral("-m"),
                     file,
                     QStringLiteral("-t"),
                     trusted};
    if (form == Form::Legacy) args << QStringLiteral("-l");
    run(args);
    return readText(file + QStringLiteral(".minisig"));
  }

  static std::string readText(const QString& path) {
    QFile f(path);
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll().toStdString();
  }

 private:
  static void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  static void run(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(MINISIGN), args);
    // With its input closed, the program reads end of file at a prompt and does not wait for
    // typing.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  }

  QTemporaryDir dir_;
  int files_ = 0;
};

}  // namespace trovik::testing
