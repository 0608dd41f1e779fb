/*
 * Compares the present setup with the last applied one field by field and stops at the first
 * difference that counts.
 */
#include "models/state/setup_state.h"

namespace SetupStateExt {
bool needSetup(const SetupState &current, const std::optional<SetupState> &last) {
    if (!last) return false;
    if (current.profileId != last->profileId) return true;
    if (current.profileLastUpdateDate != last->profileLastUpdateDate) return true;
    const bool scriptChanged = current.script != last->script;
    const bool rulesChanged = current.addedRules != last->addedRules;
    if (current.overwriteType == last->overwriteType) {
        if (current.overwriteType == OverwriteType::script && scriptChanged) return true;
        if (current.overwriteType == OverwriteType::standard && rulesChanged) return true;
    } else if (rulesChanged || scriptChanged) {
        return true;
    }
    if (current.overrideDns != last->overrideDns) return true;
    // DNS contents count only while the override is on; edits made with it off in both states ask
    // for nothing.
    if (current.overrideDns && current.dns != last->dns) return true;
    return false;
}
}  // namespace SetupStateExt
