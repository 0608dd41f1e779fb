/*
 * Splits a rule text into editable fields and joins them again. setRuleText fills the fields
 * through ParsedRule, the view edits them, and submit checks them and returns the text that value
 * builds. Content and target each stand for one of two parsed fields, chosen by the rule type, so
 * setRuleText and value must keep the same mapping.
 */
#include "views/rules/rule_form.h"

#include "l10n/app_localizations.h"
#include "models/clash_config/parsed_rule.h"

using namespace Qt::StringLiterals;

// The reset also picks the first target, DIRECT, which the member initialisers leave empty.
RuleForm::RuleForm(QObject *parent) : QObject(parent) { setRuleText({}); }

QStringList RuleForm::types() {
    QStringList out;
    for (const RuleAction action : RuleActionExt::addedRuleActions()) out.append(RuleActionExt::value(action));
    return out;
}

QStringList RuleForm::targets() { return {u"DIRECT"_s, u"REJECT"_s, u"MATCH"_s}; }

void RuleForm::setRuleText(const QString &text) {
    _ruleText = text;
    _type = RuleAction::DOMAIN;
    _content.clear();
    _target = targets().first();
    _src = false;
    _noResolve = false;
    if (!text.isEmpty()) {
        // The default target is for new rules only. If the given text does not parse, content and
        // target stay empty, and an unchanged form then fails both checks in submit.
        _target.clear();
        if (const Result<ParsedRule> parsed = ParsedRule::parseString(text)) {
            _type = parsed->ruleAction;
            // A rule-set's provider and a sub-rule's name stand in the
            // fields they hold the place of, so editing keeps them.
            _content = parsed->ruleAction == RuleAction::RULE_SET ? parsed->ruleProvider.value_or(QString())
                                                                  : parsed->content.value_or(QString());
            _target = parsed->ruleAction == RuleAction::SUB_RULE ? parsed->subRule.value_or(QString())
                                                                 : parsed->ruleTarget.value_or(QString());
            _src = parsed->src;
            _noResolve = parsed->noResolve;
        }
    }
    _contentError.clear();
    _targetError.clear();
    Q_EMIT ruleTextChanged();
    Q_EMIT fieldsChanged();
    Q_EMIT errorsChanged();
}

QString RuleForm::type() const { return RuleActionExt::value(_type); }

void RuleForm::setType(const QString &text) {
    const std::optional<RuleAction> action = RuleActionExt::fromValue(text);
    // Unknown text and the current type are ignored; a real change keeps the content and target as
    // typed.
    if (!action || *action == _type) return;
    _type = *action;
    Q_EMIT fieldsChanged();
}

bool RuleForm::hasParams() const { return RuleActionExt::hasParams(_type); }

QString RuleForm::value() const {
    // A catch-all rule is just its type and target, so content left over from an earlier type is
    // dropped.
    if (_type == RuleAction::MATCH) return RuleActionExt::value(_type) + u',' + _target;
    ParsedRule rule;
    rule.ruleAction = _type;
    if (_type == RuleAction::RULE_SET) rule.ruleProvider = _content;
    else rule.content = _content;
    if (_type == RuleAction::SUB_RULE) rule.subRule = _target;
    else rule.ruleTarget = _target;
    rule.src = _src;
    rule.noResolve = _noResolve;
    return ParsedRuleExt::value(rule);
}

QString RuleForm::submit() {
    const AppLocalizations texts;
    // Both fields are checked before returning, so both messages can show at once, and a corrected
    // field loses its old one.
    _contentError = hasContent() && _content.isEmpty() ? texts.emptyTip(texts.content()) : QString();
    _targetError = _target.isEmpty() ? texts.emptyTip(texts.ruleTarget()) : QString();
    Q_EMIT errorsChanged();
    if (!_contentError.isEmpty() || !_targetError.isEmpty()) return {};
    return value();
}
