#pragma once

#include "l10n/message_lookup.h"

#include <QString>
#include <QStringList>

// The six locale names that have a catalogue slot, in the order they are tried.
[[nodiscard]] const QStringList &catalogueLocaleNames();

// The catalogue whose locale name equals the name exactly (case-sensitive);
// built the first time it is asked for and kept for the life of the process.
// Nothing for any other name, or when that catalogue is not part of the build.
[[nodiscard]] const MessageLookup *findExact(const QString &localeName);
// Whether the catalogue of that exact name has been built in this process.
[[nodiscard]] bool catalogueBuilt(const QString &localeName);
[[nodiscard]] bool messagesExistFor(const QString &localeName);
[[nodiscard]] const MessageLookup *findGeneratedMessagesFor(const QString &localeName);

// Registers the catalogue matching the name; false when no catalogue name
// matches (then nothing is registered). The registry only grows.
bool initializeMessages(const QString &localeName);

// The registered catalogue that serves the name, remembered for the last name
// asked. Nothing before the first successful initializeMessages.
[[nodiscard]] const MessageLookup *registeredCatalogueFor(const QString &localeName);
[[nodiscard]] bool registryExists();
// Names registered so far, for diagnostics and tests.
[[nodiscard]] QStringList registeredLocaleNames();
