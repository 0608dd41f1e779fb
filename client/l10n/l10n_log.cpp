/*
 * Defines the localization log category, with debug messages off by default.
 */
#include "l10n/l10n_log.h"

Q_LOGGING_CATEGORY(lcL10n, "pelko.l10n", QtInfoMsg)
