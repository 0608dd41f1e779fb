#pragma once

// The pages of the home view: their icons (names of the icon font), the
// component that builds each, whether it stays alive while another page is
// shown, and the navigation bars that offer it (desktop rail, mobile bar,
// the tools page's "more" list).

#include "models/common/navigation_item.h"

#include <QList>

namespace Navigation {

// Twelve pages in their order; logs are offered only with `openLogs`.
[[nodiscard]] QList<NavigationItem> getItems(bool openLogs);

}  // namespace Navigation
