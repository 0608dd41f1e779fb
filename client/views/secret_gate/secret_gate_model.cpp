/*
 * Turns a run of quick taps into an open prompt, then reports the prompt's outcome by signal.
 */
#include "views/secret_gate/secret_gate_model.h"

#include "common/clock.h"
#include "views/secret_gate/pass_phrase.h"

SecretGateModel::SecretGateModel(QObject *parent) : QObject(parent), _digest(builtInGateDigest()) {}

SecretGateModel::~SecretGateModel() = default;

void SecretGateModel::setDigest(const QString &digest) {
    if (digest == _digest) return;
    _digest = digest;
    Q_EMIT digestChanged();
}

bool SecretGateModel::tap() {
    if (_promptOpen) return false;
    if (!_taps.tap(Clock::instance().monotonic())) return false;
    _promptOpen = true;
    Q_EMIT promptOpenChanged();
    return true;
}

bool SecretGateModel::check(const QString &entry) const { return passPhraseMatches(entry, _digest); }

void SecretGateModel::promptClosed(bool matched) {
    if (!_promptOpen) return;
    // The flag falls before the outcome is signalled, so a handler of unlocked or rejected already
    // sees the prompt closed.
    _promptOpen = false;
    Q_EMIT promptOpenChanged();
    if (matched) Q_EMIT unlocked();
    else Q_EMIT rejected();
}
