/*
 * Counts proxies by scanning lines for a top-level "proxies:" key, then counting dashes at one
 * fixed indent until another top-level line ends the section.
 */
#include "common/analytics/count_clash_proxies.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

std::optional<int> countClashProxies(const QString &text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    static const QRegularExpression kProxiesKey(u"^proxies\\s*:\\s*(.*)$"_s);
    static const QRegularExpression kListItem(u"^(\\s*)-(\\s|$)"_s);

    QString normalised = text;
    normalised.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const QStringList lines = normalised.split(u'\n');

    bool inSection = false;
    int count = 0;
    std::optional<qsizetype> itemIndent;  // fixed by the section's first item
    for (const QString &line : lines) {
        if (!inSection) {
            const auto key = kProxiesKey.match(line);
            if (!key.hasMatch()) continue;
            const QString rest = key.captured(1).trimmed();
            // A flow list is counted by its opening braces on this line: "[{name: a}, {name: b}]"
            // gives 2, "[]" gives 0.
            if (rest.startsWith(u'[')) return static_cast<int>(rest.count(u'{'));
            // An inline value other than a comment is no list, so the count is unknown rather than
            // 0.
            if (!rest.isEmpty() && !rest.startsWith(u'#')) return std::nullopt;
            inSection = true;
            continue;
        }
        if (line.trimmed().isEmpty()) continue;
        if (const auto item = kListItem.match(line); item.hasMatch()) {
            const qsizetype indent = item.capturedLength(1);
            if (!itemIndent) itemIndent = indent;
            // Dashes at another indent are taken for lists nested in an item and skipped.
            if (indent == *itemIndent) ++count;
            continue;
        }
        if (line.startsWith(u' ')) continue;  // a key of the current item
        break;                                // the next top-level key ends the list
    }
    if (!inSection) return std::nullopt;
    return count;
}
