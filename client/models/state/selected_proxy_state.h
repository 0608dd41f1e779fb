#pragma once

// Where a chosen proxy name ends after following the selections of nested
// groups.

#include "common/record.h"

#include <QString>

#include <optional>

struct SelectedProxyState {
    QString proxyName;
    bool group = false;
    std::optional<QString> testUrl;

#define SELECTED_PROXY_STATE_FIELDS(F) F(proxyName, "", Skip) F(group, "", Skip) F(testUrl, "", Skip)
    PELKO_RECORD(SelectedProxyState, SELECTED_PROXY_STATE_FIELDS)
#undef SELECTED_PROXY_STATE_FIELDS
};
