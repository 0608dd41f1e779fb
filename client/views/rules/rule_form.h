#pragma once

// The rule editor's fields: the rule type, its content and target, and the
// source-IP and no-resolve flags of the types that take them. Given a rule
// text it starts from that rule's parts; the check runs on submit only, and a
// passed check gives the rule text as typed (nothing trimmed).

#include "enum/enums.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class RuleForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The rule to edit; "" for a new rule.
    Q_PROPERTY(QString ruleText READ ruleText WRITE setRuleText NOTIFY ruleTextChanged)
    // The types a rule can be given, by their rule text.
    Q_PROPERTY(QStringList types READ types CONSTANT)
    Q_PROPERTY(QStringList targets READ targets CONSTANT)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY fieldsChanged)
    Q_PROPERTY(bool hasParams READ hasParams NOTIFY fieldsChanged)
    // False for a catch-all rule, which has no content.
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY fieldsChanged)
    Q_PROPERTY(QString content MEMBER _content NOTIFY fieldsChanged)
    Q_PROPERTY(QString target MEMBER _target NOTIFY fieldsChanged)
    Q_PROPERTY(bool src MEMBER _src NOTIFY fieldsChanged)
    Q_PROPERTY(bool noResolve MEMBER _noResolve NOTIFY fieldsChanged)
    Q_PROPERTY(QString contentError READ contentError NOTIFY errorsChanged)
    Q_PROPERTY(QString targetError READ targetError NOTIFY errorsChanged)

public:
    explicit RuleForm(QObject *parent = nullptr);

    [[nodiscard]] const QString &ruleText() const { return _ruleText; }
    void setRuleText(const QString &text);
    [[nodiscard]] static QStringList types();
    [[nodiscard]] static QStringList targets();
    [[nodiscard]] QString type() const;
    void setType(const QString &text);
    [[nodiscard]] bool hasParams() const;
    [[nodiscard]] bool hasContent() const { return _type != RuleAction::MATCH; }
    [[nodiscard]] const QString &contentError() const { return _contentError; }
    [[nodiscard]] const QString &targetError() const { return _targetError; }

    // Checks the fields (messages under the failing ones): the rule text, or
    // "" when a check failed.
    Q_INVOKABLE QString submit();

Q_SIGNALS:
    void ruleTextChanged();
    void fieldsChanged();
    void errorsChanged();

private:
    [[nodiscard]] QString value() const;

    QString _ruleText;
    RuleAction _type = RuleAction::DOMAIN;
    QString _content;
    QString _target;
    bool _src = false;
    bool _noResolve = false;
    QString _contentError;
    QString _targetError;
};
