#pragma once

// Pictures of the dashboard's views, compared with the references in
// tests/client/dashboard/reference. Each view test is built twice: as it is,
// and with PELKO_PICTURES on the software renderer, the packaged fonts and a
// stepped animation clock, where only its tests named "Pictures…" run. Those
// tests start with PELKO_PICTURES_ONLY(): the other build skips them, since
// its pictures would catch animations at whatever moment the machine allows.

#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"

#include <QQuickView>
#include <QString>

#include <gtest/gtest.h>

#ifdef PELKO_PICTURES
#include "render_support.h"
#include "widgets/theme.h"
#include "support/qt_tree_path.h"
#define PELKO_PICTURES_ONLY() static_cast<void>(0)
#else
#define PELKO_PICTURES_ONLY() GTEST_SKIP() << "drawn by the pictures build"
#endif

namespace dashboard_pictures {

// The view at 760 by 760 once its animations ran 1.2 s and its images
// decoded, compared with the reference `<name>_light.png` or `_dark.png`
// after the theme's brightness.
inline void check(QQuickView &view, const QString &name) {
#ifdef PELKO_PICTURES
    const QImage picture = pelko::testing::render::grab(view);
    const QString file =
        name + (Theme::instance().isDark() ? QStringLiteral("_dark.png") : QStringLiteral("_light.png"));
    pelko::testing::render::check(file, picture, pelko::testing::qTreePath(PELKO_DASHBOARD_REFERENCE),
                                  pelko::testing::qTreePath(PELKO_DASHBOARD_ARTIFACTS));
#else
    Q_UNUSED(view)
    Q_UNUSED(name)
#endif
}

// Animations move on by `ms` (in whole frames of the stepped clock).
inline void advance(int ms) {
#ifdef PELKO_PICTURES
    pelko::testing::render::advance(ms);
#else
    Q_UNUSED(ms)
#endif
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
