#pragma once

#include "l10n/message.h"

#include <QHash>
#include <QString>

// The catalogue of one language: its locale name and the message of each of
// the 863 keys. Immutable once built.
class MessageLookup {
public:
    MessageLookup(QString localeName, QHash<QString, Message> messages)
        : _localeName(std::move(localeName)), _messages(std::move(messages)) {}

    [[nodiscard]] const QString &localeName() const { return _localeName; }
    [[nodiscard]] const Message *find(const QString &key) const {
        auto it = _messages.constFind(key);
        return it == _messages.cend() ? nullptr : &*it;
    }
    [[nodiscard]] qsizetype size() const { return _messages.size(); }

private:
    QString _localeName;
    QHash<QString, Message> _messages;
};
