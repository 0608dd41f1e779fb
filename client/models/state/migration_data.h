#pragma once

// What a restore or a conversion of old data produces, to be written into the
// settings and the profile database by whoever consumes it.

#include "common/json.h"
#include "common/record.h"
#include "models/clash_config/rule.h"
#include "models/profile/profile.h"
#include "models/profile/profile_rule_link.h"
#include "models/script.h"

#include <QList>

#include <optional>

struct MigrationData {
    std::optional<Json> configMap;  // the settings document as a JSON object
    QList<Rule> rules;
    QList<Script> scripts;
    QList<Profile> profiles;
    QList<ProfileRuleLink> links;

// clang-format off
#define MIGRATION_DATA_FIELDS(F)                                                                   \
    F(configMap, "", Skip) F(rules, "", Skip) F(scripts, "", Skip) F(profiles, "", Skip) F(links, "", Skip)
    // clang-format on
    PELKO_RECORD(MigrationData, MIGRATION_DATA_FIELDS)
#undef MIGRATION_DATA_FIELDS
};
