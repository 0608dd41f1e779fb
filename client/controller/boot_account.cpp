/*
 * Asks the panel session anew on each call and keeps no copy.
 */
#include "controller/boot_account.h"

#include "common/panel/panel_api.h"

QString signedInToken() { return panelSessionToken(); }
