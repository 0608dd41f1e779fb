/*
 * Gives QML the paging worked out by listPage as a map with fixed keys, its numbers cast to int
 * because QVariant needs a definite type for each value.
 */
#include "views/store/shop_list_pages.h"

#include "common/store_catalog/list_pages.h"

using namespace Qt::StringLiterals;

QVariantMap ShopListPages::page(int rowCount, int page) {
    const ListPage p = listPage(rowCount, page);
    return {{u"page"_s, static_cast<int>(p.page)},
            {u"pages"_s, static_cast<int>(p.pages)},
            {u"first"_s, static_cast<int>(p.first)},
            {u"last"_s, static_cast<int>(p.last)},
            {u"showsPager"_s, p.showsPager()},
            {u"hasPrevious"_s, p.hasPrevious()},
            {u"hasNext"_s, p.hasNext()}};
}
