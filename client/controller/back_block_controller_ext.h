#pragma once

class AppController;

// While the flag is set, closing the main window is ignored.
namespace BackBlockControllExt {
void backBlock(AppController &c);
void unBackBlock(AppController &c);
}  // namespace BackBlockControllExt
