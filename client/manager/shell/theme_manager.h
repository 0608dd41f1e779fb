#pragma once

// The text scale of every view: the one the theme settings ask for when it
// is turned on, the platform's otherwise, kept between 0.8 and 1.4.

#include "models/config/theme_props.h"

#include <QObject>

#include <functional>

class StateContainer;

class ThemeManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeManager)

public:
    static constexpr double kMinTextScale = 0.8;
    static constexpr double kMaxTextScale = 1.4;

    // `apply`: hands the scale to the theme (Theme::setTextScale in the program).
    ThemeManager(StateContainer &container, double platformTextScale, std::function<void(double)> apply,
                 QObject *parent = nullptr);

    [[nodiscard]] static double textScale(const ThemeProps &props, double platformTextScale);

private:
    double _platform;
    std::function<void(double)> _apply;
};
