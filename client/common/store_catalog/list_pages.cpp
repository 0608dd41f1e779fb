/*
 * Fits a page index to the rows there are: with 21 rows, page 5 becomes page 2 and holds row 20
 * alone.
 */
#include "common/store_catalog/list_pages.h"

#include <algorithm>

ListPage listPage(qsizetype rowCount, qsizetype page) {
    ListPage p;
    const qsizetype rows = std::max<qsizetype>(rowCount, 0);
    // Rounds up; no rows still give one page, with first and last both 0.
    p.pages = std::max<qsizetype>((rows + kRowsPerPage - 1) / kRowsPerPage, 1);
    p.page = std::clamp<qsizetype>(page, 0, p.pages - 1);
    p.first = p.page * kRowsPerPage;
    p.last = std::min(p.first + kRowsPerPage, rows);
    return p;
}
