#include "manager/shell/theme_manager.h"

#include "providers/state_container.h"

#include <algorithm>

ThemeManager::ThemeManager(StateContainer &container, double platformTextScale, std::function<void(double)> apply,
                           QObject *parent)
    : QObject(parent), _platform(platformTextScale), _apply(std::move(apply)) {
    auto &cell = container.config.themeSettingProvider;
    if (_apply) _apply(textScale(cell.value(), _platform));
    cell.listen(this, [this](const ThemeProps &prev, const ThemeProps &next) {
        if (prev.textScale != next.textScale && _apply) _apply(textScale(next, _platform));
    });
}

double ThemeManager::textScale(const ThemeProps &props, double platformTextScale) {
    const double wanted = props.textScale.enable ? props.textScale.scale : platformTextScale;
    return std::clamp(wanted, kMinTextScale, kMaxTextScale);
}

#include "moc_theme_manager.cpp"
