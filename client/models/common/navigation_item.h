#pragma once

// One page of the application's navigation. The page is built from a QML
// component and its icon is named from the icon font, so both are texts.

#include "common/record.h"
#include "enum/enums.h"

#include <QList>
#include <QString>

#include <optional>

struct NavigationItem {
    QString icon;
    PageLabel label = PageLabel::dashboard;
    std::optional<QString> description;
    QString builder;   // the component that builds the page
    bool keep = true;  // the page stays alive when the user leaves it
    std::optional<QString> path;
    QList<NavigationItemMode> modes;  // the navigation bars that show the page

// clang-format off
#define NAVIGATION_ITEM_FIELDS(F)                                                                         \
    F(icon, "", Skip) F(label, "", Skip) F(description, "", Skip) F(builder, "", Skip) F(keep, "", Skip) \
    F(path, "", Skip) F(modes, "", Skip)
    // clang-format on
    PELKO_RECORD(NavigationItem, NAVIGATION_ITEM_FIELDS)
#undef NAVIGATION_ITEM_FIELDS
};
