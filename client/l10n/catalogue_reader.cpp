/*
 * Turns a catalogue's JSON into a MessageLookup, all or nothing: the first malformed entry
 * discards the whole catalogue with a warning. For each key, routineSpec decides the path: keys
 * with a spec go through parameterised, which compiles their templates against the spec's argument
 * names, and other keys must be plain strings. Templates are compiled here once, so a wrong
 * argument name shows up at reading and not when a text is formatted.
 */
#include "l10n/catalogue_reader.h"

#include "l10n/l10n_log.h"
#include "l10n/message_schema.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<PluralCategory> categoryNamed(const QString &name) {
    if (name == u"one") return PluralCategory::One;
    if (name == u"few") return PluralCategory::Few;
    if (name == u"many") return PluralCategory::Many;
    if (name == u"other") return PluralCategory::Other;
    return std::nullopt;
}

// A string becomes a single template. An object of forms is accepted only when the spec is plural,
// and an unknown form name or a value that is not a string rejects the message.
std::optional<Message> parameterised(const QJsonValue &value, const RoutineSpec &spec) {
    if (value.isString()) {
        auto form = compileTemplate(value.toString(), spec.args);
        if (!form) return std::nullopt;
        return Message::templated(std::move(*form));
    }
    if (!spec.plural || !value.isObject()) return std::nullopt;
    std::array<std::optional<Message::Form>, 4> forms;
    const QJsonObject obj = value.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const auto category = categoryNamed(it.key());
        if (!category || !it->isString()) return std::nullopt;
        auto form = compileTemplate(it->toString(), spec.args);
        if (!form) return std::nullopt;
        forms[static_cast<int>(*category)] = std::move(*form);
    }
    // "other" is the one form that must be present; one, few and many may be missing.
    if (!forms[static_cast<int>(PluralCategory::Other)]) return std::nullopt;
    return Message::plural(std::move(forms));
}

}  // namespace

// A form is a list of pieces, each either literal text with index -1 or empty text with an
// argument's index. With the arguments count and name, "Hi {name}!" gives ("Hi ", -1), ("", 1),
// ("!", -1). Empty text gives a form without pieces.
std::optional<Message::Form> compileTemplate(const QString &text, const QStringList &args) {
    Message::Form form;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'{', pos);
        if (open < 0) {
            form.append({text.mid(pos), -1});
            break;
        }
        const qsizetype close = text.indexOf(u'}', open);
        // An opening brace without its closing one is an error; there is no escape for a literal
        // "{", while a "}" outside a placeholder stays text.
        if (close < 0) return std::nullopt;
        if (open > pos) form.append({text.mid(pos, open - pos), -1});
        const qsizetype arg = args.indexOf(text.mid(open + 1, close - open - 1));
        if (arg < 0) return std::nullopt;
        form.append({QString(), arg});
        pos = close + 1;
    }
    return form;
}

std::unique_ptr<MessageLookup> readCatalogue(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcL10n) << "catalogue is not valid JSON:" << error.errorString();
        return nullptr;
    }
    const QJsonObject root = doc.object();
    const QString localeName = root.value(u"localeName").toString();
    const QJsonObject entries = root.value(u"messages").toObject();
    // A missing member or one of the wrong type reads as empty, so this check covers those cases
    // too.
    if (localeName.isEmpty() || entries.isEmpty()) {
        qCWarning(lcL10n) << "catalogue lacks its locale name or messages";
        return nullptr;
    }

    QHash<QString, Message> messages;
    messages.reserve(entries.size());
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QString key = it.key();
        std::optional<Message> message;
        if (const RoutineSpec *spec = routineSpec(key)) message = parameterised(it.value(), *spec);
        else if (it->isString()) message = Message::simple(it->toString());
        if (!message) {
            qCWarning(lcL10n) << "catalogue" << localeName << "has a malformed entry" << key;
            return nullptr;
        }
        messages.insert(key, std::move(*message));
    }
    return std::make_unique<MessageLookup>(localeName, std::move(messages));
}
