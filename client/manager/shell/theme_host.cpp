#include "manager/shell/theme_manager.h"
#include "platform/desktop/appearance.h"
#include "state/global_state.h"
#include "widgets/theme.h"

namespace {

class DesktopThemeHost final : public ThemeHost {
public:
    Brightness systemBrightness() const override { return Appearance::platformBrightness(); }
    // The dynamic palette's primary colour, else the accent colour, as the
    // colour previews of the theme screen seed theirs.
    pelko::color::Argb systemSeed(Brightness) const override {
        return Appearance::dynamicPrimary().value_or(Appearance::accentColor().value_or(GlobalState::kFallbackAccent));
    }
    // The desktop reports no text scale of its own here.
    double platformTextScale() const override { return 1.0; }
    void apply(const AppliedTheme &theme) override {
        Theme::instance().setAll(theme.seed, int(theme.variant), theme.dark, theme.pureBlack, theme.textScale);
    }
};

}  // namespace

std::unique_ptr<ThemeHost> makeDesktopThemeHost() { return std::make_unique<DesktopThemeHost>(); }
