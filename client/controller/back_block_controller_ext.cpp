/*
 * Both functions write the same cell, so calls do not nest: one unBackBlock undoes any number of
 * backBlock calls.
 */
#include "controller/back_block_controller_ext.h"

#include "controller/app_controller.h"
#include "providers/state_container.h"

namespace BackBlockControllExt {
void backBlock(AppController &c) { c.ref().app.backBlockProvider.set(true); }
void unBackBlock(AppController &c) { c.ref().app.backBlockProvider.set(false); }
}  // namespace BackBlockControllExt
