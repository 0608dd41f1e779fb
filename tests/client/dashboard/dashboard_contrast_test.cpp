// Every text of the dashboard against what lies behind it: 4.5:1, or 3:1 for
// large text, in the light and the dark theme, for the default seed and a few
// others; and the background glow drawn without visible rings.
#include "common/color/color_scheme.h"
#include "models/config/theme_props.h"
#include "views/dashboard/frame/dithered_glow.h"
#include "widgets/status_colors.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using pelko::color::ColorScheme;
using pelko::color::generateColorScheme;

namespace {

// Keeps the alpha byte of the packed value, which QColor's constructor from a QRgb would ignore.
QColor role(pelko::color::Argb argb) { return QColor::fromRgba(argb); }

// `top` at `alpha` over the opaque `bottom`.
QColor over(const QColor &top, double alpha, const QColor &bottom) {
    // Each channel is blended on its stored value: 1.0 at 0.12 over 0.5 gives 0.12 + 0.44 = 0.56.
    // The result is opaque, so it can be the bottom of another call.
    const auto mix = [alpha](double t, double b) { return t * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())));
}

// The colours are functions, because they are worked out again for each seed and brightness. dark
// is passed beside the scheme since the StatusColors texts choose by it. background must give the
// final opaque colour, with tints already laid over their surface; large lowers the limit to 3:1.
struct Pair {
    const char *what;
    std::function<QColor(const ColorScheme &, bool dark)> text;
    std::function<QColor(const ColorScheme &, bool dark)> background;
    bool large = false;
};

using S = const ColorScheme &;

// The texts as the dashboard's files colour them, on the surfaces they sit on.
const std::vector<Pair> &pairs() {
    // Built on the first call and shared after that. Only what is listed here is checked, so a new
    // text or a changed surface on the dashboard needs its entry too.
    static const std::vector<Pair> all{
        {"title and node name", [](S s, bool) { return role(s.onSurface); }, [](S s, bool) { return role(s.surface); }},
        {"card caption", [](S s, bool) { return role(s.onSurfaceVariant); },
         [](S s, bool) { return role(s.surfaceContainerLow); }},
        {"traffic totals", [](S s, bool) { return role(s.onSurfaceVariant); },
         [](S s, bool) { return role(s.surface); }},
        {"connection time, live", [](S, bool d) { return StatusColors::liveText(d); },
         [](S s, bool) { return role(s.surface); }, true},
        {"status pill, connecting", [](S, bool d) { return StatusColors::progressText(d); },
         [](S s, bool) { return over(StatusColors::progress(), 0.12, role(s.surface)); }},
        {"status pill, connected", [](S, bool d) { return StatusColors::liveText(d); },
         [](S s, bool) { return over(StatusColors::live(), 0.12, role(s.surface)); }},
        {"status pill, degraded", [](S, bool d) { return StatusColors::warningText(d); },
         [](S s, bool) { return over(StatusColors::warning(), 0.12, role(s.surface)); }},
        {"status pill, stopped", [](S s, bool) { return role(s.onSurfaceVariant); },
         [](S s, bool) { return over(role(s.onSurfaceVariant), 0.06, role(s.surface)); }},
        {"mode segment, smart routing", [](S, bool d) { return StatusColors::progressText(d); },
         [](S s, bool) {
             // Three layers from the bottom up: the surface, the strip at half strength, then the
             // tint of the chosen segment. The inner call has to come first, as it supplies the
             // opaque bottom for the outer one.
             return over(StatusColors::progress(), 0.15, over(role(s.surfaceContainerHighest), 0.5, role(s.surface)));
         }},
        {"mode segment, global", [](S, bool d) { return StatusColors::globalModeText(d); },
         [](S s, bool) {
             return over(StatusColors::globalMode(), 0.15, over(role(s.surfaceContainerHighest), 0.5, role(s.surface)));
         }},
        {"mode segment, not chosen", [](S s, bool) { return role(s.onSurfaceVariant); },
         [](S s, bool) { return over(role(s.surfaceContainerHighest), 0.5, role(s.surface)); }},
        {"data-stuck banner and its buttons", [](S s, bool) { return role(s.onErrorContainer); },
         [](S s, bool) { return role(s.errorContainer); }},
        {"enhanced-mode banner and its buttons", [](S s, bool) { return role(s.onTertiaryContainer); },
         [](S s, bool) { return role(s.tertiaryContainer); }},
        {"selected node row", [](S s, bool) { return role(s.onSurface); },
         [](S s, bool d) { return over(StatusColors::progress(), d ? 0.10 : 0.06, role(s.surfaceContainerLow)); }},
        {"recommended badge", [](S, bool d) { return StatusColors::progressText(d); },
         [](S s, bool) { return role(s.surfaceContainerLow); }},
        {"blocked tag", [](S, bool d) { return StatusColors::warningText(d); },
         [](S s, bool) { return role(s.surfaceContainerLow); }},
        {"delay, fast", [](S, bool d) { return StatusColors::liveText(d); },
         [](S s, bool) { return role(s.surfaceContainerLow); }},
        {"delay, failed", [](S, bool d) { return StatusColors::failureText(d); },
         [](S s, bool) { return role(s.surfaceContainerLow); }},
        {"region tab, chosen; group title", [](S s, bool) { return role(s.primary); },
         [](S s, bool) { return role(s.surface); }},
        {"connect-flow step, warning", [](S, bool d) { return StatusColors::warningText(d); },
         [](S s, bool) { return role(s.surfaceContainerLow); }},
        {"auto-repaired chip", [](S, bool d) { return StatusColors::liveText(d); },
         [](S s, bool) { return over(StatusColors::live(), 0.12, role(s.surfaceContainerLow)); }},
        {"success bar", [](S, bool) { return StatusColors::textOn(StatusColors::success()); },
         [](S, bool) { return StatusColors::success(); }},
        {"failure bar", [](S s, bool) { return StatusColors::textOn(role(s.error)); },
         [](S s, bool) { return role(s.error); }},
    };
    return all;
}

}  // namespace

TEST(DashboardContrast, EveryTextReadsOnItsBackground) {
    QList<pelko::color::Argb> seeds;
    // The stored seeds are 64-bit, while a colour is 32 bits with alpha on top; an opaque one such
    // as 0xFF000000 lies past the signed 32-bit range, so it goes through quint32.
    for (const qint64 seed : defaultPrimaryColors()) seeds.append(pelko::color::Argb(quint32(seed)));
    // With no seeds the loops below would pass without checking a single pair.
    ASSERT_FALSE(seeds.isEmpty());
    for (const pelko::color::Argb seed : seeds) {
        for (const bool dark : {false, true}) {
            // The status colours do not come from this scheme, so they have to hold against the
            // surfaces of each seed.
            const ColorScheme scheme =
                generateColorScheme(seed, DynamicSchemeVariant::content,
                                    dark ? pelko::color::Brightness::dark : pelko::color::Brightness::light);
            for (const Pair &p : pairs()) {
                const QColor text = p.text(scheme, dark);
                const QColor background = p.background(scheme, dark);
                const double ratio = StatusColors::contrast(text, background);
                // An expectation and not an assertion, so one run lists each failing pair with its
                // theme, its seed in hexadecimal and both colours.
                EXPECT_GE(ratio, p.large ? 3.0 : 4.5)
                    << p.what << (dark ? ", dark" : ", light") << ", seed " << std::hex << seed << ": "
                    << text.name().toStdString() << " on " << background.name().toStdString();
            }
        }
    }
}

// The contrast ratio itself, at the points the guideline names.
TEST(DashboardContrast, RatioOfKnownPairs) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: white on black gives
    // 1.05 / 0.05 = 21, and a colour on itself gives 1.
    EXPECT_NEAR(StatusColors::contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(StatusColors::contrast(Qt::white, Qt::white), 1.0, 1e-9);
    // This grey has a luminance of about 0.181, so 1.05 / 0.231 is about 4.54, just above the 4.5
    // limit. A small error in the formula would show here.
    EXPECT_NEAR(StatusColors::contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    // On this near-black, white must be the chosen text; the next check ties textOn to the fixed
    // onSuccess colour, so the two cannot drift apart.
    EXPECT_EQ(StatusColors::textOn(QColor(0x1A, 0x1D, 0x21)), QColor(Qt::white));
    EXPECT_EQ(StatusColors::textOn(StatusColors::success()), StatusColors::onSuccess());
}

// A faint glow drawn plainly steps once per level, in rings a dozen pixels
// wide: over each 8 by 8 block its mean is off the exact fade by up to half a
// level or more. Dithered, each block's mean follows the fade closely.
TEST(DashboardGlow, FadesWithoutRings) {
    const QSize size(760, 760);
    const QPointF centre(380, 320);
    const double radius = 300;
    // The peak is 0.07 * 255 = 17.85 alpha levels spread over 300 pixels, under 0.06 of a level
    // per pixel, which is why plain rounding would show steps.
    const double strength = 0.07;
    const QImage glow = ditheredGlow(size, centre, radius, StatusColors::live(), strength);
    // Stops here if the size is wrong, before pixels are read by position.
    ASSERT_EQ(glow.size(), size);
    // The ideal alpha in levels, not rounded, taken at the pixel's centre, hence the 0.5. It falls
    // in a straight line: halfway out, at 150, it is 0.07 * 0.5 * 255 = 8.925, and past the radius
    // it is held at 0.
    const auto exact = [&](int x, int y) {
        const double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
        return strength * std::max(0.0, 1.0 - d / radius) * 255.0;
    };
    double worst = 0;
    // Walks a row of blocks from the centre to the right. The first begins at 376 and spans the
    // centre's x of 380; the last begins at 664, so each block ends inside the radius, whose edge
    // lies at 680.
    for (int bx = 376; bx + 8 <= 376 + int(radius); bx += 8) {
        double drawn = 0;
        double wanted = 0;
        for (int y = 320; y < 328; ++y) {
            for (int x = bx; x < bx + 8; ++x) {
                drawn += qAlpha(glow.pixel(x, y));
                wanted += exact(x, y);
            }
        }
        // Dividing by the 64 pixels of a block gives the error of its mean in levels. The absolute
        // value counts a block that is too faint like one that is too strong.
        worst = std::max(worst, std::abs(drawn - wanted) / 64);
    }
    // A fifth of a level is well below the half level that plain rounding can be off.
    EXPECT_LT(worst, 0.2);
    // The pixel at 682 lies just past the edge, so the dithering must add no stray dots outside
    // the glow.
    EXPECT_EQ(qAlpha(glow.pixel(int(centre.x() + radius) + 2, int(centre.y()))), 0);
}
