#pragma once

// Pictures of the dashboard's views, compared with the references in
// tests/client/dashboard/reference. A view test's program runs twice: as it
// is, and with PELKO_PICTURES=1 on the software renderer, the packaged fonts
// and a stepped animation clock, where only its tests named "Pictures…" run.
// Those tests start with PELKO_PICTURES_ONLY(): the other run skips them,
// since its pictures would catch animations at whatever moment the machine
// allows.

#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "render_support.h"
#include "support/qt_tree_path.h"
#include "widgets/theme.h"

#include <QQuickView>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace dashboard_pictures {

// The pictures run: read once, before the application object is made.
inline bool enabled() {
    static const bool on = qEnvironmentVariableIntValue("PELKO_PICTURES") == 1;
    return on;
}

}  // namespace dashboard_pictures

#define PELKO_PICTURES_ONLY()                                                                                          \
    if (!dashboard_pictures::enabled()) GTEST_SKIP() << "drawn by the pictures run"

namespace dashboard_pictures {

// The view at 760 by 760 once its animations ran 1.2 s and its images
// decoded, compared with the reference `<name>_light.png` or `_dark.png`
// after the theme's brightness.
inline void check(QQuickView &view, const QString &name) {
    if (!enabled()) return;
    const QImage picture = pelko::testing::render::grab(view);
    const QString file =
        name + (Theme::instance().isDark() ? QStringLiteral("_dark.png") : QStringLiteral("_light.png"));
    pelko::testing::render::check(file, picture, pelko::testing::qTreePath(PELKO_DASHBOARD_REFERENCE),
                                  pelko::testing::qTreePath(PELKO_DASHBOARD_ARTIFACTS));
}

// Animations move on by `ms` (in whole frames of the stepped clock).
inline void advance(int ms) {
    if (enabled()) pelko::testing::render::advance(ms);
}

// The interface in another language while it lives (Persian also turns the
// application right to left), English again after.
class Language {
public:
    explicit Language(const QString &setting) {
        if (const auto locale = Locale::fromSettingText(setting)) {
            AppLocalizations::load(*locale);
            ToolkitLocalizations::load(*locale);
        }
    }
    ~Language() {
        const Locale english{QStringLiteral("en"), std::nullopt, std::nullopt};
        AppLocalizations::load(english);
        ToolkitLocalizations::load(english);
    }
    Language(const Language &) = delete;
    Language &operator=(const Language &) = delete;
};

}  // namespace dashboard_pictures
