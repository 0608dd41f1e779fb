#pragma once

// What a profile's engine configuration is built from, and the decision
// whether the engine must be configured again.

#include "common/record.h"
#include "enum/enums.h"
#include "models/clash_config/dns.h"
#include "models/clash_config/rule.h"
#include "models/script.h"

#include <QList>

#include <optional>

struct SetupState {
    std::optional<qint64> profileId;
    std::optional<qint64> profileLastUpdateDate;  // ms since the epoch, UTC
    OverwriteType overwriteType = OverwriteType::standard;
    QList<Rule> addedRules;
    std::optional<Script> script;
    bool overrideDns = false;
    Dns dns;

// clang-format off
#define SETUP_STATE_FIELDS(F)                                                                             \
    F(profileId, "", Skip) F(profileLastUpdateDate, "", Skip) F(overwriteType, "", Skip) F(addedRules, "", Skip) \
    F(script, "", Skip) F(overrideDns, "", Skip) F(dns, "", Skip)
    // clang-format on
    PELKO_RECORD(SetupState, SETUP_STATE_FIELDS)
#undef SETUP_STATE_FIELDS
};

namespace SetupStateExt {
// Whether re-applying the current profile without force must configure the
// engine: never before a first configuration; otherwise when the profile, its
// update time, the part its overwrite mode uses, or the DNS override differ.
bool needSetup(const SetupState &current, const std::optional<SetupState> &last);
}  // namespace SetupStateExt
