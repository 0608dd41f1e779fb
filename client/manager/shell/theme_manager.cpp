/*
 * Works out one complete AppliedTheme from the stored settings and the host's readings, and hands
 * it to the host when it differs from the last one. A settings change and the application's
 * palette event both end in reapply, which computes everything anew, so neither has to say what
 * changed. themeFor and textScale are static and work from their arguments alone.
 */
#include "manager/shell/theme_manager.h"

#include "providers/state_container.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

ThemeManager::ThemeManager(StateContainer &container, ThemeHost &host, QObject *parent)
    : QObject(parent), _container(container), _host(host) {
    reapply();
    _container.config.themeSettingProvider.listen(this, [this](const ThemeProps &, const ThemeProps &) { reapply(); });
    // A filter on the application object sees the events of other objects too, which is why
    // eventFilter compares the watched object first.
    if (auto *app = QCoreApplication::instance()) app->installEventFilter(this);
}

ThemeManager::~ThemeManager() {
    if (auto *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

double ThemeManager::textScale(const ThemeProps &props, double platformTextScale) {
    const double wanted = props.textScale.enable ? props.textScale.scale : platformTextScale;
    // The limits hold for either source: a setting of 2.0 gives 1.4, a platform scale of 0.5 gives
    // 0.8.
    return std::clamp(wanted, kMinTextScale, kMaxTextScale);
}

AppliedTheme ThemeManager::themeFor(const ThemeProps &props, const ThemeHost &host) {
    AppliedTheme theme;
    switch (props.themeMode) {
    case ThemeMode::light:
        theme.dark = false;
        break;
    case ThemeMode::dark:
        theme.dark = true;
        break;
    case ThemeMode::system:
        theme.dark = host.systemBrightness() == Brightness::dark;
        break;
    }
    // Needs theme.dark settled above, because the host is asked for the seed of that brightness.
    theme.seed = props.primaryColor ? pelko::color::Argb(quint32(*props.primaryColor))
                                    : host.systemSeed(theme.dark ? Brightness::dark : Brightness::light);
    theme.variant = props.schemeVariant;
    theme.pureBlack = props.pureBlack;
    theme.textScale = textScale(props, host.platformTextScale());
    return theme;
}

bool ThemeManager::eventFilter(QObject *watched, QEvent *event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) reapply();
    return QObject::eventFilter(watched, event);
}

void ThemeManager::reapply() {
    const AppliedTheme next = themeFor(_container.config.themeSettingProvider.value(), _host);
    // A palette change that did not switch light and dark rebuilds nothing.
    if (_applied == next) return;
    // Stored before the host is called, so a reapply arriving while apply runs finds the same
    // theme and stops.
    _applied = next;
    _host.apply(next);
}

#include "moc_theme_manager.cpp"
