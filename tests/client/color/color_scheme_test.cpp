#include "common/color/color_scheme.h"
#include "common/color/contrast.h"
#include "common/color/hct.h"
#include "models/config/theme_props.h"
#include "support/qt_tree_path.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace pelko::color;

namespace {

const char *const kRoleNames[] = {
#define PELKO_ROLE_NAME(n) #n,
    PELKO_COLOR_ROLES(PELKO_ROLE_NAME)
#undef PELKO_ROLE_NAME
};

// The widely published default scheme of the seed 6750A4 (tonal spot).
TEST(ColorSchemeTest, BaselineSeedGivesThePublishedScheme) {
    struct Case {
        Brightness b;
        const char *role;
        Argb argb;
    };
    const Case cases[] = {
        {Brightness::light, "primary", 0xff65558fu},
        {Brightness::light, "onPrimary", 0xffffffffu},
        {Brightness::light, "primaryContainer", 0xffe9ddffu},
        {Brightness::light, "secondary", 0xff625b71u},
        {Brightness::light, "secondaryContainer", 0xffe8def8u},
        {Brightness::light, "tertiary", 0xff7e5260u},
        {Brightness::light, "error", 0xffba1a1au},
        {Brightness::light, "surface", 0xfffdf7ffu},
        {Brightness::light, "onSurface", 0xff1d1b20u},
        {Brightness::light, "surfaceContainerHighest", 0xffe6e0e9u},
        {Brightness::dark, "primary", 0xffcfbdfeu},
        {Brightness::dark, "secondaryContainer", 0xff4a4458u},
        {Brightness::dark, "error", 0xffffb4abu},
        {Brightness::dark, "surface", 0xff141218u},
        {Brightness::dark, "onSurface", 0xffe6e0e9u},
    };
    for (const auto &c : cases) {
        const ColorScheme s = generateColorScheme(0xff6750a4u, DynamicSchemeVariant::tonalSpot, c.b);
        SCOPED_TRACE(c.role);
        EXPECT_EQ(s.role(QString::fromLatin1(c.role)), c.argb);
    }
}

struct Golden {
    QString line;
    Argb seed;
    DynamicSchemeVariant variant;
    Brightness brightness;
    QList<Argb> roles;
};

QList<Golden> readGoldens() {
    QFile f(pelko::testing::qTreePath(PELKO_COLOR_TEST_DATA "/scheme_goldens.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QList<Golden> out;
    const QStringList variants = enumMeta(DynamicSchemeVariant{}).names();
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList parts = line.split(u' ');
        Golden g{line,
                 Argb(0xff000000u | parts[0].toUInt(nullptr, 16)),
                 DynamicSchemeVariant(variants.indexOf(parts[1])),
                 parts[2] == u"dark" ? Brightness::dark : Brightness::light,
                 {}};
        for (qsizetype i = 3; i < parts.size(); ++i) g.roles.append(0xff000000u | parts[i].toUInt(nullptr, 16));
        out.append(g);
    }
    return out;
}

// Every role of five seeds (including a dark yellow the dislike rule moves)
// under all nine variants, both brightnesses.
TEST(ColorSchemeTest, MatchesGoldens) {
    const QList<Golden> goldens = readGoldens();
    ASSERT_EQ(goldens.size(), 5 * 9 * 2);
    for (const Golden &g : goldens) {
        SCOPED_TRACE(g.line.left(30).toStdString());
        ASSERT_EQ(g.roles.size(), qsizetype(std::size(kRoleNames)));
        const ColorScheme s = generateColorScheme(g.seed, g.variant, g.brightness);
        for (size_t i = 0; i < std::size(kRoleNames); ++i)
            EXPECT_EQ(*s.role(QString::fromLatin1(kRoleNames[i])), g.roles[qsizetype(i)]) << kRoleNames[i];
    }
}

// Text roles stay readable on the roles they are drawn on, for every variant.
TEST(ColorSchemeTest, ForegroundsKeepContrast) {
    struct Pair {
        Argb ColorScheme::*fg;
        Argb ColorScheme::*bg;
        double ratio;
    };
    const Pair pairs[] = {
        {&ColorScheme::onPrimary, &ColorScheme::primary, 4.5},
        {&ColorScheme::onPrimaryContainer, &ColorScheme::primaryContainer, 4.5},
        {&ColorScheme::onSecondaryContainer, &ColorScheme::secondaryContainer, 4.5},
        {&ColorScheme::onTertiaryContainer, &ColorScheme::tertiaryContainer, 4.5},
        {&ColorScheme::onSurface, &ColorScheme::surface, 4.5},
        {&ColorScheme::onSurfaceVariant, &ColorScheme::surfaceContainerHighest, 4.5},
        {&ColorScheme::onError, &ColorScheme::error, 4.5},
    };
    for (Argb seed : {0xff6750a4u, 0xff00ff00u, 0xffffff00u, 0xff000000u, 0xffffffffu}) {
        for (int v = 0; v <= int(DynamicSchemeVariant::fruitSalad); ++v) {
            for (Brightness b : {Brightness::light, Brightness::dark}) {
                const ColorScheme s = generateColorScheme(seed, DynamicSchemeVariant(v), b);
                for (const Pair &p : pairs) {
                    const double ratio =
                        contrast::ratioOfTones(Hct::fromArgb(s.*p.fg).tone, Hct::fromArgb(s.*p.bg).tone);
                    EXPECT_GE(ratio, p.ratio - 0.05) << std::hex << seed << " variant " << v;
                }
            }
        }
    }
}

TEST(ColorSchemeTest, MonochromeHasNoChromaAndSeedAlphaIsIgnored) {
    const ColorScheme mono = generateColorScheme(0xffff0000u, DynamicSchemeVariant::monochrome, Brightness::light);
    for (Argb c : {mono.primary, mono.secondary, mono.tertiary, mono.surface})
        EXPECT_TRUE(redOf(c) == greenOf(c) && greenOf(c) == blueOf(c)) << std::hex << c;
    EXPECT_EQ(generateColorScheme(0x206750a4u, DynamicSchemeVariant::vibrant, Brightness::dark),
              generateColorScheme(0xff6750a4u, DynamicSchemeVariant::vibrant, Brightness::dark));
}

TEST(ColorSchemeTest, RoleByName) {
    const ColorScheme s = generateColorScheme(0xff6750a4u, DynamicSchemeVariant::tonalSpot, Brightness::light);
    EXPECT_EQ(s.role(u"inversePrimary"), s.inversePrimary);
    EXPECT_EQ(s.role(u"nope"), std::nullopt);
}

}  // namespace
