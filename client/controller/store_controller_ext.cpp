#include "controller/store_controller_ext.h"

#include "controller/app_controller.h"
#include "providers/state_container.h"

namespace StoreControllerExt {
void savePreferencesDebounce(AppController &c) { c.ref().savePreferencesDebounce(); }
}  // namespace StoreControllerExt
