#include "common/app_path.h"
#include "models/preferences.h"
#include "platform/keychain_secure_storage.h"

// The process-wide instance: the application's store file and the operating
// system's secure storage. Created at first use; lives until the process ends.
Preferences &Preferences::instance() {
    static Preferences prefs(AppPath::instance().sharedPreferencesPath(),
                             std::make_shared<KeychainSecureStorage>(QStringLiteral("Pelko VPN")));
    return prefs;
}
