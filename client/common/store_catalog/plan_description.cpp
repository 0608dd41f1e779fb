/*
 * Turns a plan's HTML into plain text by pattern replacement, without parsing it.
 * parseHtmlToSpans() writes line breaks and bullets first, then splits at the bold tags and strips
 * the tags left in each piece; planSummaryText() only strips. Both decode entities after
 * stripping, so an escaped "&lt;i&gt;" ends as the visible text "<i>" and is not removed as a tag.
 */
#include "common/store_catalog/plan_description.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Every match of `pattern` replaced by the character its first group names
// in `base`; a group that names no character keeps its match.
QString replaceReferences(const QString &text, const QRegularExpression &pattern, int base) {
    QString out;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        bool ok = false;
        const qulonglong code = m.captured(1).toULongLong(&ok, base);
        // Surrogates and codes past 0x10FFFF are no characters, and a number too long for 64 bits
        // clears `ok`.
        const bool character = ok && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (character) {
            // Codes above 0xFFFF become a surrogate pair, so "&#128512;" adds two QChars.
            const char32_t c = char32_t(code);
            out += QString::fromUcs4(&c, 1);
        } else {
            out += m.captured(0);
        }
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

const QRegularExpression &anyTag() {
    static const QRegularExpression re(u"<[^>]*>"_s);
    return re;
}

}  // namespace

QString decodeHtmlEntities(QString text) {
    static const std::pair<const char16_t *, const char16_t *> named[] = {
        {u"&nbsp;", u" "},       {u"&amp;", u"&"},        {u"&lt;", u"<"},         {u"&gt;", u">"},
        {u"&quot;", u"\""},      {u"&#39;", u"'"},        {u"&apos;", u"'"},       {u"&hellip;", u"..."},
        {u"&mdash;", u"\u2014"}, {u"&ndash;", u"\u2013"}, {u"&bull;", u"\u2022"},  {u"&copy;", u"\u00A9"},
        {u"&reg;", u"\u00AE"},   {u"&trade;", u"\u2122"}, {u"&times;", u"\u00D7"}, {u"&divide;", u"\u00F7"},
        {u"&laquo;", u"\u00AB"}, {u"&raquo;", u"\u00BB"},
    };
    for (const auto &[entity, character] : named)
        text.replace(QString::fromUtf16(entity), QString::fromUtf16(character));
    static const QRegularExpression decimal(u"&#(\\d+);"_s);
    static const QRegularExpression hexadecimal(u"&#x([0-9a-fA-F]+);"_s);
    // Numbers come after names, so "&amp;#65;" first becomes "&#65;" and then "A".
    text = replaceReferences(text, decimal, 10);
    return replaceReferences(text, hexadecimal, 16);
}

std::vector<PlanTextRun> parseHtmlToSpans(QString html) {
    static const QRegularExpression lineBreak(u"<br\\s*/?>"_s);
    static const QRegularExpression listItem(u"<li[^>]*>"_s);
    static const QRegularExpression headingEnd(u"</h[1-6]>"_s);
    static const QRegularExpression boldTag(u"</?(?:strong|b)>"_s);
    // These replacements must come before anyTag() runs, which would drop the same tags without
    // leaving a line break or bullet.
    html.replace(lineBreak, u"\n"_s);
    html.replace(u"</div>"_s, u"\n"_s);
    html.replace(u"</p>"_s, u"\n"_s);
    html.replace(u"</li>"_s, u"\n"_s);
    html.replace(listItem, u"  \u2022 "_s);
    html.replace(headingEnd, u"\n"_s);

    std::vector<PlanTextRun> runs;
    // "a<b>c</b>d" splits into "a", "c", "d", so odd pieces are the bold ones. split() keeps empty
    // pieces, which holds the count right when the text starts with a bold tag. Opening and
    // closing tags count alike: the rule relies on them coming in turn.
    const QStringList pieces = html.split(boldTag);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString piece = pieces[i];
        const QString text = decodeHtmlEntities(piece.remove(anyTag()));
        if (text.isEmpty()) continue;
        runs.push_back({text, i % 2 == 1});
    }
    return runs;
}

QString planSummaryText(const QString &html) { return decodeHtmlEntities(QString(html).remove(anyTag())); }
