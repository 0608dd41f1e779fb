/*
 * Groups the display choices for the proxy lists into one record, whose field list pairs each
 * member with its JSON key.
 */
#pragma once

// Look of the proxy lists.

#include "common/record.h"
#include "enum/enums.h"

struct ProxiesStyleProps {
    // These initialisers are also the look of a default Config, which holds this record by value.
    ProxiesType type = ProxiesType::tab;
    ProxiesSortType sortType = ProxiesSortType::none;
    ProxiesLayout layout = ProxiesLayout::standard;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::standard;
    ProxyCardType cardType = ProxyCardType::expand;

// clang-format off
#define PROXIES_STYLE_PROPS_FIELDS(F)                                                         \
    F(type, "type", Optional) F(sortType, "sortType", Optional) F(layout, "layout", Optional) \
    F(iconStyle, "iconStyle", Optional) F(cardType, "cardType", Optional)
    // clang-format on
    PELKO_RECORD(ProxiesStyleProps, PROXIES_STYLE_PROPS_FIELDS)
    PELKO_RECORD_JSON(ProxiesStyleProps, PROXIES_STYLE_PROPS_FIELDS)
};
