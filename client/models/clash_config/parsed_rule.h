#pragma once

// A rule line split into its parts, for the rule editor and the configuration
// build.

#include "common/record.h"
#include "enum/enums.h"
#include "common/result.h"

#include <QString>

#include <optional>

struct ParsedRule {
    RuleAction ruleAction = RuleAction::DOMAIN;
    std::optional<QString> content;       // absent for RULE-SET
    std::optional<QString> ruleTarget;    // absent for SUB-RULE
    std::optional<QString> ruleProvider;  // RULE-SET only
    std::optional<QString> subRule;       // SUB-RULE only
    bool noResolve = false;
    bool src = false;

// clang-format off
#define PARSED_RULE_FIELDS(F)                                                                         \
    F(ruleAction, "", Skip) F(content, "", Skip) F(ruleTarget, "", Skip) F(ruleProvider, "", Skip)     \
    F(subRule, "", Skip) F(noResolve, "", Skip) F(src, "", Skip)
    // clang-format on
    PELKO_RECORD(ParsedRule, PARSED_RULE_FIELDS)
#undef PARSED_RULE_FIELDS

    // Fails on a line with fewer than two parts once the flags are removed.
    // A payload keeps the commas inside it; an unknown type word reads as DOMAIN.
    [[nodiscard]] static Result<ParsedRule> parseString(const QString &line);
};

namespace ParsedRuleExt {
// The rule line; flags only on types that take them, "src" before "no-resolve".
[[nodiscard]] QString value(const ParsedRule &rule);
}  // namespace ParsedRuleExt
