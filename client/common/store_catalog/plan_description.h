#pragma once

// Plan descriptions arrive as a little HTML. They are never handed to a rich
// text renderer: the few tags that matter become line breaks, bullets and
// bold runs, every other tag is dropped, and the rest is plain text.

#include <QString>

#include <vector>

struct PlanTextRun {
    QString text;
    bool bold = false;
    friend bool operator==(const PlanTextRun &, const PlanTextRun &) = default;
};

// The named entities, then decimal and hexadecimal references, each replaced
// everywhere in turn. "&amp;" goes first, so "&amp;lt;" becomes "<": servers
// send descriptions escaped twice. A reference to no character stays as it is.
[[nodiscard]] QString decodeHtmlEntities(QString text);

// Breaks and list items as line breaks and bullets, the text between <b> or
// <strong> tags bold, other tags removed, entities decoded; empty runs left out.
[[nodiscard]] std::vector<PlanTextRun> parseHtmlToSpans(QString html);

// The one-paragraph summary of a plan card: tags removed, entities decoded.
[[nodiscard]] QString planSummaryText(const QString &html);
