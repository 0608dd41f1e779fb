#include "views/links/address_breaks.h"

#include <QTextBoundaryFinder>

namespace {

constexpr QChar kWordJoiner(0x2060);
constexpr QChar kZeroWidthSpace(0x200B);

// Where a longer address may break, before the character at `at`: after a
// slash of the path (not inside the scheme's "//"), or before "?", "&" and "#".
bool sensibleBreak(const QString &url, qsizetype at, qsizetype pathStart) {
    const QChar next = url.at(at);
    if (next == u'?' || next == u'&' || next == u'#') return true;
    return at > pathStart && url.at(at - 1) == u'/' && next != u'/';
}

}  // namespace

QString addressForWrapping(const QString &url, AddressFit fit) {
    // The path starts after the authority: the first slash past "scheme://".
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    const qsizetype authority = scheme < 0 ? 0 : scheme + 3;
    const qsizetype slash = url.indexOf(u'/', authority);
    const qsizetype pathStart = slash < 0 ? url.size() : slash;

    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, url);
    QString out;
    out.reserve(url.size() + url.size() / 4);
    for (qsizetype at = 0; at < url.size(); ++at) {
        if (at > 0) {
            const bool sensible = fit == AddressFit::longer && sensibleBreak(url, at, pathStart);
            lines.setPosition(at);
            if (sensible) out += kZeroWidthSpace;
            else if (lines.isAtBoundary()) out += kWordJoiner;
        }
        out += url.at(at);
    }
    return out;
}
