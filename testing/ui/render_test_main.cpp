// Renders each page of PELKO_RENDER_QML (one per component state family) to
// PNGs under PELKO_RENDER_OUT, light and dark. With PELKO_RENDER_REFERENCE each
// picture is compared with the checked-in reference of the same name there, so
// a visual change fails the test until the reference is renewed on purpose
// (PELKO_UPDATE_REFERENCES=1 writes the new pictures there instead). With
// PELKO_RENDER_LOCALE the pages render in that language, the toolkit's
// translations and layout direction included.
//
// The pictures are reproducible: the software renderer draws them, with one
// font set (PELKO_RENDER_FONTS_CONF lists only the packaged fonts, with fixed
// hinting) and animations on a stepped clock, so every page is caught at the
// same moment of its animations whatever the machine's speed.
#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "widgets/theme.h"

#include <QAnimationDriver>
#include <QDeadlineTimer>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
#ifdef PELKO_RENDER_APP
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)
#endif

namespace {

// Animations advance only when told to, by whole frames.
class SteppedAnimationDriver final : public QAnimationDriver {
public:
    void step(qint64 ms) {
        _now += ms;
        advance();
    }
    qint64 elapsed() const override { return _now; }

private:
    qint64 _now = 0;
};

SteppedAnimationDriver *driver = nullptr;

constexpr int kFrameMs = 16;
// Long enough for every enter animation of the kit (300 ms) and for the
// pages' own opening timers; endless animations stop wherever this lands.
constexpr int kSettleMs = 1200;
// A pixel differs when one of its channels moves by more than this; a picture
// differs when more than kMaxDifferentPixels do (a missing 1-pixel line of 100
// pixels fails it).
constexpr int kChannelTolerance = 24;
constexpr int kMaxDifferentPixels = 40;

// Images (the illustrations are SVG data addresses) decode on Qt's reader
// thread, in their own time.
bool imagesLoading(QQuickItem *root) {
    const QList<QQuickItem *> items = root->findChildren<QQuickItem *>();
    return std::any_of(items.cbegin(), items.cend(), [](QQuickItem *item) {
        return item->inherits("QQuickImageBase") && item->property("status").toInt() == 2;  // Image.Loading
    });
}

QImage render(const QString &file, bool dark) {
    Theme::instance().setDark(dark);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(760, 760);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(PELKO_RENDER_QML "/") + file));
    EXPECT_EQ(view.status(), QQuickView::Ready) << file.toStdString();
    for (const auto &e : view.errors()) ADD_FAILURE() << e.toString().toStdString();
    view.show();
    for (int t = 0; t < kSettleMs; t += kFrameMs) {
        driver->step(kFrameMs);
        QCoreApplication::processEvents();
    }
    QDeadlineTimer deadline(5000);
    while (imagesLoading(view.contentItem()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(imagesLoading(view.contentItem())) << file.toStdString() << ": images still loading";
    driver->step(kFrameMs);
    QCoreApplication::processEvents();
    return view.grabWindow().convertToFormat(QImage::Format_ARGB32);
}

#ifdef PELKO_RENDER_REFERENCE
struct Difference {
    int pixels = 0;
    QImage map;
};

Difference compare(const QImage &actual, const QImage &expected) {
    Difference d;
    d.map = QImage(actual.size(), QImage::Format_ARGB32);
    d.map.fill(Qt::white);
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            const int delta = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                        std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
            if (delta > kChannelTolerance) {
                ++d.pixels;
                d.map.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    return d;
}

bool updatingReferences() { return qEnvironmentVariableIntValue("PELKO_UPDATE_REFERENCES") == 1; }
#endif

void check(const QString &name, const QImage &image) {
#ifdef PELKO_RENDER_REFERENCE
    const QString reference = QStringLiteral(PELKO_RENDER_REFERENCE "/") + name;
    if (updatingReferences()) {
        QDir().mkpath(QStringLiteral(PELKO_RENDER_REFERENCE));
        EXPECT_TRUE(image.save(reference)) << reference.toStdString();
        return;
    }
    const QImage expected(reference);
    if (expected.isNull()) {
        ADD_FAILURE() << "no reference " << reference.toStdString()
                      << " (write it with PELKO_UPDATE_REFERENCES=1, then look at it)";
        return;
    }
    if (expected.size() != image.size()) {
        ADD_FAILURE() << name.toStdString() << ": size differs from the reference";
        return;
    }
    const Difference d = compare(image, expected.convertToFormat(QImage::Format_ARGB32));
    if (d.pixels > kMaxDifferentPixels) {
        const QString stem = QStringLiteral(PELKO_RENDER_OUT "/") + name.chopped(4);
        d.map.save(stem + QStringLiteral("_diff.png"));
        ADD_FAILURE() << name.toStdString() << ": " << d.pixels << " pixels differ from the reference (see "
                      << stem.toStdString() << ".png and _diff.png)";
    }
#else
    Q_UNUSED(name)
    Q_UNUSED(image)
#endif
}

TEST(RenderTest, EachStateFamilyRenders) {
    QDir().mkpath(QStringLiteral(PELKO_RENDER_OUT));
    const QStringList files = QDir(QStringLiteral(PELKO_RENDER_QML)).entryList({QStringLiteral("*.qml")});
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        for (bool dark : {false, true}) {
            const QImage image = render(file, dark);
            ASSERT_FALSE(image.isNull()) << file.toStdString();
            EXPECT_EQ(image.size(), QSize(760, 760));
            // Something other than the background was drawn.
            const QRgb corner = image.pixel(0, 0);
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; y += 7)
                for (int x = 0; x < image.width() && !drawn; x += 7) drawn = image.pixel(x, y) != corner;
            EXPECT_TRUE(drawn) << file.toStdString();
            const QString name = file.chopped(4) + (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png"));
            EXPECT_TRUE(image.save(QStringLiteral(PELKO_RENDER_OUT "/") + name));
            check(name, image);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("FONTCONFIG_FILE", PELKO_RENDER_FONTS_CONF);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans")));
    SteppedAnimationDriver stepped;
    stepped.install();
    driver = &stepped;
#ifdef PELKO_RENDER_LOCALE
    if (const auto locale = Locale::fromSettingText(QStringLiteral(PELKO_RENDER_LOCALE))) {
        AppLocalizations::load(*locale);
        ToolkitLocalizations::load(*locale);
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
