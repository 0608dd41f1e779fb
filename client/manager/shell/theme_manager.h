#pragma once

// The look of every view from the theme settings: the seed colour (the
// desktop's own colour when the settings name none), the scheme variant,
// light or dark (the desktop's choice in the mode "system", followed while
// the program runs), the black surface of "Pure black mode" and the text
// scale (the settings' one when turned on, the platform's otherwise, kept
// between 0.8 and 1.4). Applied at start and on every change.

#include "common/color/argb.h"
#include "models/config/theme_props.h"
#include "models/state/brightness.h"

#include <QObject>

#include <memory>

class StateContainer;

// What the theme is built from, all of it at once so a change rebuilds once.
struct AppliedTheme {
    pelko::color::Argb seed = 0;
    DynamicSchemeVariant variant = DynamicSchemeVariant::content;
    bool dark = false;
    bool pureBlack = false;
    double textScale = 1.0;

    friend bool operator==(const AppliedTheme &, const AppliedTheme &) = default;
};

// The desktop around the manager: what it says about its look, and the theme
// that is drawn.
class ThemeHost {
public:
    virtual ~ThemeHost() = default;
    [[nodiscard]] virtual Brightness systemBrightness() const = 0;
    // The seed when the settings name no primary colour.
    [[nodiscard]] virtual pelko::color::Argb systemSeed(Brightness brightness) const = 0;
    [[nodiscard]] virtual double platformTextScale() const = 0;
    virtual void apply(const AppliedTheme &theme) = 0;
};

// The program's host: the desktop's palette and accent colour, the
// application's one Theme.
[[nodiscard]] std::unique_ptr<ThemeHost> makeDesktopThemeHost();

class ThemeManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeManager)

public:
    static constexpr double kMinTextScale = 0.8;
    static constexpr double kMaxTextScale = 1.4;

    ThemeManager(StateContainer &container, ThemeHost &host, QObject *parent = nullptr);
    ~ThemeManager() override;

    [[nodiscard]] static double textScale(const ThemeProps &props, double platformTextScale);
    [[nodiscard]] static AppliedTheme themeFor(const ThemeProps &props, const ThemeHost &host);

protected:
    // The desktop switched between light and dark.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reapply();

    StateContainer &_container;
    ThemeHost &_host;
    std::optional<AppliedTheme> _applied;
};
