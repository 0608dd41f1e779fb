/*
 * Checks an entered phrase against an expected SHA-256 digest in hex, whatever the letter case of
 * that digest.
 */
#include "views/secret_gate/pass_phrase.h"

#include <QCryptographicHash>

QString passPhraseDigest(const QString &entry) {
    return QString::fromLatin1(QCryptographicHash::hash(entry.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool passPhraseMatches(const QString &entry, const QString &expectedDigest) {
    if (entry.isEmpty()) return false;
    const QString actual = passPhraseDigest(entry);
    const QString expected = expectedDigest.toLower();
    if (actual.size() != expected.size()) return false;
    // Differences are gathered over the whole length instead of stopping at the first, so the
    // loop's length does not depend on where they lie.
    char16_t difference = 0;
    for (qsizetype i = 0; i < actual.size(); ++i)
        difference |= char16_t(actual.at(i).unicode() ^ expected.at(i).unicode());
    return difference == 0;
}
