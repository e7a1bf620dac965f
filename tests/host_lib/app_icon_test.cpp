#include "host/lib/app_icon.h"

#include <gtest/gtest.h>

#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

// The pictures compiled into the program: what the window and the notifications show when no
// icon is installed.
TEST(AppIcon, TheCompiledAvatarComesInEverySizeTheWindowAsksFor) {
  testing::qtApplication();
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QImage image = appIconImage(size);
    ASSERT_EQ(image.size(), QSize(size, size));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);                  // round: the corner is see-through
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);  // the flame in the middle
  }
  EXPECT_FALSE(appIcon().isNull());
  EXPECT_EQ(appIcon().pixmap(64, 64).size(), QSize(64, 64));
}

}  // namespace
}  // namespace trovik::host
