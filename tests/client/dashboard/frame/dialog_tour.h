#pragma once

// The dialogs the home pages and the pages the settings list pushes open, one
// after the other, each handed over at rest and dismissed again, for the
// checks of what the eye and a screen reader get of them.

#include "page_look.h"

#include <QQuickItem>
#include <QString>

#include <functional>

namespace dialog_tour {

using Look = std::function<void(page_look::LookRig &, QQuickItem &)>;

// Opens every dialog in `language`, dark or light, and hands each to `look`;
// `seen` counts them.
void lookAtEveryDialog(const QString &language, bool dark, const Look &look, int &seen);

}  // namespace dialog_tour
