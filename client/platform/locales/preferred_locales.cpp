/*
 * Chooses the environment-based reader as the source of preferred locales.
 */
#include "platform/locales/preferred_locales.h"

#include "platform/locales/linux/env_preferred_locales.h"

std::unique_ptr<PreferredLocales> makePreferredLocales() { return std::make_unique<EnvPreferredLocales>(); }
