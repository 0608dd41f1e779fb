#pragma once

#include <QStringList>

// Moves the entry at `oldIndex` to the slot a reorderable list reports as
// `newIndex`, where that index still counts the dragged entry in its old
// place. Out-of-range indices leave the list unchanged.
QStringList reorderEntries(const QStringList &entries, int oldIndex, int newIndex);

// The first occurrence of every text, in order: rows are told apart by text.
QStringList distinctEntries(const QStringList &entries);
