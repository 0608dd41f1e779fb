/*
 * Keeps the widget list and the content width together as one record value.
 */
#pragma once

// The dashboard's layout.

#include "common/record.h"
#include "enum/enums.h"

#include <QList>

struct DashboardState {
    QList<DashboardWidget> dashboardWidgets;
    double contentWidth = 0.0;

// A new member must be listed here too, or PELKO_RECORD never sees it.
#define DASHBOARD_STATE_FIELDS(F) F(dashboardWidgets, "", Skip) F(contentWidth, "", Skip)
    PELKO_RECORD(DashboardState, DASHBOARD_STATE_FIELDS)
#undef DASHBOARD_STATE_FIELDS
};
