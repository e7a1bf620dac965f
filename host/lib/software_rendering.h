#pragma once

// The window draws with Qt Quick's software renderer, unless QT_QUICK_BACKEND names another.
//
// With OpenGL, a machine without a graphics processor composites through Mesa's software
// OpenGL, which redraws the whole window on every frame: the countdown ring's one-second
// transition kept a full core busy for as long as the rig heated, and LLVM's code generator
// alone added about 10 MiB to the program. The software renderer redraws only what changed
// (about a quarter of a core while heating on the same machine) and starts sooner. The page
// is flat drawing with no 3D or video effects that would need a graphics processor. Setting
// QT_QUICK_BACKEND (for example to "rhi") brings back the graphics processor's renderer.
namespace trovik::host {

// Call before the application object is made.
void preferSoftwareRendering();

}  // namespace trovik::host
