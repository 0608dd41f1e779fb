#pragma once

#include "l10n/app_localizations.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The localised texts as the module's singleton `L10n`. Accessors read no
// state of their instance, so one shared instance serves every engine.
struct L10nQml {
    Q_GADGET
    QML_FOREIGN(AppLocalizations)
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON

public:
    static AppLocalizations *create(QQmlEngine *, QJSEngine *) {
        static AppLocalizations texts;
        QJSEngine::setObjectOwnership(&texts, QJSEngine::CppOwnership);
        return &texts;
    }
};
