#pragma once

#include "l10n/message_lookup.h"

#include <QByteArray>

#include <memory>

// Builds a catalogue from its JSON text ({"localeName": ..., "messages": {...}}).
// Templates name their arguments as {name}; plural messages are objects of
// forms keyed one, few, many, other. A malformed catalogue gives nothing: the
// build checks every catalogue, so this only guards against a broken resource.
[[nodiscard]] std::unique_ptr<MessageLookup> readCatalogue(const QByteArray &json);

// Compiles one template against its argument names; nothing when it names an
// argument that is not there.
[[nodiscard]] std::optional<Message::Form> compileTemplate(const QString &text, const QStringList &args);
