#pragma once

class AppController;

namespace StoreControllerExt {
// Saves the settings 600 ms after the last call, as they are then.
void savePreferencesDebounce(AppController &c);
}  // namespace StoreControllerExt
