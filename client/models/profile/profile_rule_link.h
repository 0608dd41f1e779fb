#pragma once

// A link that puts a rule into a list: one profile's (added, disabled,
// custom) or, without a profile, the global list.

#include "common/record.h"
#include "enum/enums.h"

#include <QString>

#include <optional>

struct ProfileRuleLink {
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;  // fractional order key

// clang-format off
#define PROFILE_RULE_LINK_FIELDS(F) \
    F(profileId, "profileId", Optional) F(ruleId, "ruleId", Required) F(scene, "scene", Optional) F(order, "order", Optional)
    // clang-format on
    PELKO_RECORD(ProfileRuleLink, PROFILE_RULE_LINK_FIELDS)
    PELKO_RECORD_JSON(ProfileRuleLink, PROFILE_RULE_LINK_FIELDS)
#undef PROFILE_RULE_LINK_FIELDS
};

namespace ProfileRuleLinkExt {
// The present parts of profile id, rule id and scene name joined by "_":
// "7_9_added", or "9_added" for a global link. It is the link's row key.
QString key(const ProfileRuleLink &link);
QString key(std::optional<qint64> profileId, qint64 ruleId, std::optional<RuleScene> scene);
}  // namespace ProfileRuleLinkExt
