/*
 * The wish is a flag, not a count: after two notes one cancel clears it, and the second reason
 * goes unlogged.
 */
#include "manager/start_gate.h"

using namespace Qt::StringLiterals;

void StartGate::noteIntent(const QString &reason) {
    if (_intent) return;
    _intent = true;
    if (_log) _log(u"auto-connect intent recorded ("_s + reason + u')');
}

void StartGate::cancelIntent(const QString &reason) {
    if (!_intent) return;
    _intent = false;
    if (_log) _log(u"auto-connect intent cancelled ("_s + reason + u')');
}
