#pragma once

#include <QIcon>
#include <QImage>

// The program's icon, the avatar. The package installs it into the hicolor icon theme under
// the application identifier; the same pictures are compiled into the program, so a program
// run from the build folder (no icon installed) still shows it.
namespace trovik::host {

// Whether the desktop's icon theme has the icon (a hicolor copy under $XDG_DATA_HOME or one
// of $XDG_DATA_DIRS), so the desktop can find it by the application identifier.
bool iconThemeHasAppIcon();

// For the window: the theme's icon when installed, else the compiled-in pictures.
QIcon appIcon();

// The compiled-in picture, `size` pixels square (one of the compiled sizes), as 8-bit RGBA.
QImage appIconImage(int size);

}  // namespace trovik::host
