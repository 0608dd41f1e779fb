/*
 * Keeps two layers of catalogues. The slots own each catalogue and build it on first request; the
 * registry maps locale names to those objects and is what text lookups use. initializeMessages
 * fills the registry from the slots, and registeredCatalogueFor then matches a name only against
 * what was registered, so a catalogue that was built but not registered serves no text.
 */
#include "l10n/intl/messages_all.h"

#include "l10n/catalogue_reader.h"
#include "l10n/l10n_log.h"
#include "l10n/locale_name.h"

#include <QFile>

#include <array>
#include <memory>
#include <optional>

namespace {

// The flag is separate from the pointer so that a failed build is remembered: tried with a null
// lookup means there is no catalogue, and the resource is not read again.
struct CatalogueSlot {
    bool tried = false;
    std::unique_ptr<MessageLookup> lookup;
};

// Slots are addressed by position in catalogueLocaleNames(), so the array size must cover that
// list when a name is added.
std::array<CatalogueSlot, 6> &slots() {
    static std::array<CatalogueSlot, 6> s;
    return s;
}

// Catalogues are resources compiled into the program; nothing is read from disk.
std::unique_ptr<MessageLookup> buildCatalogue(const QString &localeName) {
    QFile file(QStringLiteral(":/l10n/messages_%1.json").arg(localeName));
    if (!file.exists()) return nullptr;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcL10n) << "cannot open the catalogue" << localeName;
        return nullptr;
    }
    auto lookup = readCatalogue(file.readAll());
    // The name inside the file must equal the one asked for, or one language's texts would be
    // served under another's name.
    if (lookup && lookup->localeName() != localeName) {
        qCWarning(lcL10n) << "catalogue" << localeName << "names itself" << lookup->localeName();
        return nullptr;
    }
    return lookup;
}

// The pointers are borrowed from the slots, which are never emptied, so they stay valid. lastFound
// may be null while lastName is set: a miss is remembered as well.
struct Registry {
    QHash<QString, const MessageLookup *> byName;
    std::optional<QString> lastName;
    const MessageLookup *lastFound = nullptr;
};

std::optional<Registry> &registry() {
    static std::optional<Registry> r;
    return r;
}

// Any registration may change what the remembered name matches (en_US reaches
// a newly registered "en"), so the memory is dropped, not only for that name.
void registerCatalogue(Registry &r, const QString &name, const MessageLookup *lookup) {
    r.byName.insert(name, lookup);
    r.lastName.reset();
}

}  // namespace

const QStringList &catalogueLocaleNames() {
    static const QStringList names = {
        QStringLiteral("en"), QStringLiteral("fa"),    QStringLiteral("ja"),
        QStringLiteral("ru"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW"),
    };
    return names;
}

const MessageLookup *findExact(const QString &localeName) {
    const qsizetype at = catalogueLocaleNames().indexOf(localeName);
    if (at < 0) return nullptr;
    CatalogueSlot &slot = slots()[static_cast<size_t>(at)];
    if (!slot.tried) {
        slot.tried = true;
        slot.lookup = buildCatalogue(localeName);
    }
    return slot.lookup.get();
}

// Only looks at the slot and never triggers a build, unlike messagesExistFor.
bool catalogueBuilt(const QString &localeName) {
    const qsizetype at = catalogueLocaleNames().indexOf(localeName);
    return at >= 0 && slots()[static_cast<size_t>(at)].lookup != nullptr;
}

bool messagesExistFor(const QString &localeName) { return findExact(localeName) != nullptr; }

const MessageLookup *findGeneratedMessagesFor(const QString &localeName) {
    const auto match = matchLocaleName(localeName, messagesExistFor);
    return match ? findExact(*match) : nullptr;
}

// The match is made against the list of names, so true says that a name matched, even if its
// catalogue could not be built. The registry is created at that point too, and registryExists
// turns true.
bool initializeMessages(const QString &localeName) {
    const auto match =
        matchLocaleName(localeName, [](const QString &name) { return catalogueLocaleNames().contains(name); });
    if (!match) return false;
    // Every catalogue is already part of the program: there is nothing to load.
    auto &r = registry();
    if (!r) r.emplace();
    if (!r->byName.contains(*match)) {
        const QString canonical = canonicalLocaleName(*match);
        if (const MessageLookup *lookup = findGeneratedMessagesFor(canonical)) {
            // Stored under the matched and the canonical name, so either spelling finds it; where
            // both are equal the second insert changes nothing.
            registerCatalogue(*r, *match, lookup);
            registerCatalogue(*r, canonical, lookup);
        }
    }
    return true;
}

const MessageLookup *registeredCatalogueFor(const QString &localeName) {
    auto &r = registry();
    if (!r) return nullptr;
    // An empty lastName equals no string, so the first request and the first after a registration
    // always search again.
    if (r->lastName == localeName) return r->lastFound;
    const auto match = matchLocaleName(localeName, [&](const QString &name) { return r->byName.contains(name); });
    r->lastName = localeName;
    r->lastFound = match ? r->byName.value(*match) : nullptr;
    return r->lastFound;
}

bool registryExists() { return registry().has_value(); }

QStringList registeredLocaleNames() {
    const auto &r = registry();
    return r ? r->byName.keys() : QStringList{};
}
