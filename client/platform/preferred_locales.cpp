/*
 * Hands out the environment-based reader behind the PreferredLocales interface.
 */
#include "platform/preferred_locales.h"

#include "platform/linux/env_preferred_locales.h"

std::unique_ptr<PreferredLocales> makePreferredLocales() { return std::make_unique<EnvPreferredLocales>(); }
