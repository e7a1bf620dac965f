#pragma once

#include <QString>

#include "core/result.h"

// Installs a downloaded, verified update package (on Windows: the installer in passive
// mode, then a restart). Only ever handed a package whose signature has been checked.
namespace trovik::host::update {

class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  virtual Result<void> install(const QString& packagePath) = 0;
};

// Where the program is updated by hand (Linux): refuses every package.
class NoPackageInstaller final : public PackageInstaller {
 public:
  Result<void> install(const QString&) override {
    return fail("this build is updated by downloading the new package by hand");
  }
};

}  // namespace trovik::host::update
