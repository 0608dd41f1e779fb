#pragma once

// Store records as the rows QML draws: every text already formatted, so the
// pages hold no store logic of their own.

#include "common/json.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

// A plan card: id, name, traffic, summary, and one entry a sold period
// (key, label, price, elementKey) in the store's order.
[[nodiscard]] QVariantMap planCardRow(const Json &plan, const QString &localeName);

// An order card: its position, title, state label and tone (the colour role's
// number), period, total, time, status (-1 when unknown) and trade number.
[[nodiscard]] QVariantMap orderCardRow(const Json &order, int position, const QString &localeName);

// The rows of the method dialog: its title for each offered method.
[[nodiscard]] QVariantList methodDialogRows(const std::vector<Json> &methods);

// A plan description as text runs (text, bold), never as rich text.
[[nodiscard]] QVariantList descriptionRuns(const QString &html);
