/*
 * Finds the text for a key under one process-wide locale name, which AppLocalizations::load sets
 * after it has registered the catalogue. The lookups go through findMessage, which asks for the
 * catalogue serving that name; a missing registry, catalogue or key leads to the caller's English
 * text.
 */
#include "l10n/intl/intl_lookup.h"

#include "l10n/intl/messages_all.h"
#include "l10n/plural_rules.h"

#include <QLocale>

#include <optional>

namespace l10n {
namespace {

// Empty until a name is set or first asked for.
std::optional<QString> &currentName() {
    static std::optional<QString> name;
    return name;
}

const Message *findMessage(const QString &key) {
    if (!registryExists()) return nullptr;
    const MessageLookup *catalogue = registeredCatalogueFor(currentLocaleName());
    return catalogue ? catalogue->find(key) : nullptr;
}

}  // namespace

QString currentLocaleName() {
    auto &name = currentName();
    if (!name) name = QStringLiteral("en_US");
    return *name;
}

void setCurrentLocaleName(const QString &name) { currentName() = name; }

QString messageForKey(const QString &defaultText, const QString &key, const QStringList &args) {
    const Message *message = findMessage(key);
    return message ? message->format(args, PluralCategory::Other) : defaultText;
}

QString pluralForKey(qint64 count, const QString &key, const QStringList &args, const QString &oneForm,
                     const QString &otherForm) {
    if (const Message *message = findMessage(key)) {
        // The count chooses only the form; the figure shown comes from args, so the caller must
        // pass it there as well.
        const PluralCategory category = count == 1 ? PluralCategory::One : pluralCategory(currentLocaleName(), count);
        return message->format(args, category);
    }
    return count == 1 ? oneForm : otherForm;
}

QString messageForText(const QString &text) { return messageForKey(text, text); }

QLocale figuresLocale() {
    // Asked for by every figure a list of connections or profiles shows:
    // looked up once per language (and thread), then shared.
    thread_local std::optional<QString> name;
    thread_local QLocale locale;
    // An empty optional differs from every string, so the first call on a thread fills the locale.
    // The name is stored last, once the locale matches it.
    if (const QString current = currentLocaleName(); current != name) {
        locale = QLocale(current);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        name = current;
    }
    return locale;
}

QString countText(qint64 count) { return QString::number(count); }

}  // namespace l10n
