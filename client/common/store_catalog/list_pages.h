#pragma once

// The store's lists show ten rows a page. A list that shrank (after a
// refresh) never stays on an empty page past its end: the page is clamped
// and the caller stores the clamped index back.

#include <QtGlobal>

struct ListPage {
    qsizetype page = 0;   // clamped
    qsizetype pages = 1;  // at least 1
    qsizetype first = 0;  // rows first .. last - 1
    qsizetype last = 0;
    [[nodiscard]] bool showsPager() const { return pages > 1; }
    [[nodiscard]] bool hasPrevious() const { return page > 0; }
    [[nodiscard]] bool hasNext() const { return page < pages - 1; }
    friend bool operator==(const ListPage &, const ListPage &) = default;
};

inline constexpr qsizetype kRowsPerPage = 10;

[[nodiscard]] ListPage listPage(qsizetype rowCount, qsizetype page);
