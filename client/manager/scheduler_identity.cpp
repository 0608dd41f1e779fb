/*
 * Tracks the applied configuration's digest: each begin clears it and outdates earlier
 * generations, so only the latest can commit.
 */
#include "manager/scheduler_identity.h"

#include <QCryptographicHash>

qint64 SchedulerIdentityState::beginApply() {
    _appliedSha256.reset();
    return ++_generation;
}

void SchedulerIdentityState::commit(qint64 generation, const QByteArray &configBytes) {
    if (generation != _generation) return;
    _appliedSha256 = QString::fromLatin1(QCryptographicHash::hash(configBytes, QCryptographicHash::Sha256).toHex());
}
