#pragma once

// The subscription's usage line ("upload=1; download=2; total=3; expire=4")
// read into the user-info map's "u", "d", "transfer_enable" and "expired_at".

#include "common/json.h"

#include <QString>

// Pieces that are not name=value with a whole number (optional sign) are
// skipped; unknown names too; a later piece of a name wins.
void applyUserInfoHeader(Json &info, const QString &header);
