#include "views/account/device_texts.h"

#include "l10n/intl/intl_lookup.h"
#include "views/shared/number_text.h"

using namespace Qt::StringLiterals;

DeviceTexts deviceTexts() {
    using l10n::messageForKey;
    DeviceTexts t;
    t.title = messageForKey(u"Devices"_s, u"deviceListTitle"_s);
    t.empty = messageForKey(u"No devices"_s, u"deviceListEmpty"_s);
    t.loadFailed = messageForKey(u"Failed to load"_s, u"deviceListLoadFailed"_s);
    t.retry = messageForKey(u"Retry"_s, u"deviceListRetry"_s);
    t.deviceFallback = messageForKey(u"Device"_s, u"device"_s);
    t.missing = messageForKey(u"Unknown"_s, u"unknown"_s);
    t.ipLabel = u"IP"_s;  // the same letters in every language
    t.placeLabel = messageForKey(u"Location"_s, u"deviceLocationLabel"_s);
    t.thisDevice = messageForKey(u"This device"_s, u"deviceThisDevice"_s);
    t.signOut = messageForKey(u"Sign out"_s, u"deviceSignOut"_s);
    t.nameFallback = messageForKey(u"this device"_s, u"deviceNameFallback"_s);
    t.dialogTitle = messageForKey(u"Sign out this device?"_s, u"deviceSignOutTitle"_s);
    t.dialogThisDevice =
        messageForKey(u"This is the current device; you will need to log in again here."_s, u"deviceSignOutCurrent"_s);
    t.cancel = messageForKey(u"Cancel"_s, u"cancel"_s);
    t.signedOut = messageForKey(u"Signed out"_s, u"deviceSignedOut"_s);
    t.failed = messageForKey(u"Failed"_s, u"deviceSignOutFailed"_s);
    return t;
}

QString deviceCountText(qint64 count) {
    const QString n = numberText(count);
    return l10n::pluralForKey(count, u"deviceListCount"_s, {n}, n + u" authorized device"_s,
                              n + u" authorized devices"_s);
}

QString deviceSignOutOtherText(const QString &name) {
    return l10n::messageForKey(u"\""_s + name + u"\" will be signed out and must log in again to use."_s,
                               u"deviceSignOutOther"_s, {name});
}
