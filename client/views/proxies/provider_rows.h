#pragma once

// What the providers sheet lists: the proxy providers, then the rule
// providers (others are not shown), each in the engine's order, and the line
// under a provider's name.

#include "models/core/external_provider.h"

#include <QList>
#include <QString>

class AgeTexts;

struct ProviderSections {
    QList<ExternalProvider> proxy;
    QList<ExternalProvider> rule;
};

[[nodiscard]] ProviderSections providerSections(const QList<ExternalProvider> &providers);

// "5 minutes ago", with "  ·  12 entries" when it holds any; nothing for a
// provider never updated (its time at or before the epoch).
[[nodiscard]] QString providerUpdateLine(const ExternalProvider &provider, const AgeTexts &ages,
                                         const QString &entriesText);

// Only a provider the engine downloads can be synced on its own.
[[nodiscard]] bool providerCanSync(const ExternalProvider &provider);
