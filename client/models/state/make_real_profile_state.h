#pragma once

// The single input of the background job that builds one profile's engine
// configuration.

#include "common/record.h"
#include "models/clash_config/clash_config.h"
#include "models/clash_config/rule.h"

#include <QList>
#include <QString>

struct MakeRealProfileState {
    QString profilesPath;
    qint64 profileId = 0;
    Json rawConfig = Json::object();  // the profile's configuration map, prepared by the caller
    ClashConfig realPatchConfig;
    bool overrideDns = false;
    bool appendSystemDns = false;
    QList<Rule> addedRules;
    QString defaultUA;

// clang-format off
#define MAKE_REAL_PROFILE_STATE_FIELDS(F)                                                                 \
    F(profilesPath, "", Skip) F(profileId, "", Skip) F(rawConfig, "", Skip) F(realPatchConfig, "", Skip)  \
    F(overrideDns, "", Skip) F(appendSystemDns, "", Skip) F(addedRules, "", Skip) F(defaultUA, "", Skip)
    // clang-format on
    PELKO_RECORD(MakeRealProfileState, MAKE_REAL_PROFILE_STATE_FIELDS)
#undef MAKE_REAL_PROFILE_STATE_FIELDS
};
