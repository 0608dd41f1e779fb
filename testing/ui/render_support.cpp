#include "render_support.h"

#include "support/quick_animation.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pelko::testing::render {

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

SteppedAnimationDriver *driver() {
    static SteppedAnimationDriver *instance = new SteppedAnimationDriver;  // lives for the process
    return instance;
}

constexpr int kFrameMs = 16;
// Long enough for every enter animation of the kit (300 ms) and for the
// pages' own opening timers; endless ones start again before the picture.
constexpr int kSettleMs = 1200;
// Where the endless ones are caught, from their start: a spinner part way
// round, an indeterminate bar inside its track.
constexpr int kEndlessPhaseMs = 320;
// A pixel differs when one of its channels moves by more than this; a picture
// differs when more than kMaxDifferentPixels do (a missing 1-pixel line of 100
// pixels fails it).
constexpr int kChannelTolerance = 24;
constexpr int kMaxDifferentPixels = 40;

// Images (the illustrations are SVG data addresses) decode on Qt's reader
// thread, in their own time. Items a Loader made are found through the visual
// tree, not always through QObject children; an image whose source is set but
// has not started yet counts as loading too.
bool imageLoading(const QQuickItem *item) {
    if (!item->inherits("QQuickImageBase")) return false;
    const int status = item->property("status").toInt();  // Null, Ready, Loading, Error
    return status == 2 || (status == 0 && !item->property("source").toUrl().isEmpty());
}

bool imagesLoading(QQuickItem *root) {
    QList<QQuickItem *> pending{root};
    const QList<QQuickItem *> owned = root->findChildren<QQuickItem *>();
    pending.append(owned);
    QSet<const QQuickItem *> seen;
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item || seen.contains(item)) continue;
        seen.insert(item);
        if (imageLoading(item)) return true;
        pending.append(item->childItems());
    }
    return false;
}

// An endless animation (a spinner, a pulse) is caught at whatever phase it
// reached, and what starts it may hang on a real timer or on when a queued
// event came: each one running starts again from its beginning shortly before
// the picture, so every run catches it at the same phase. Animations inside a
// group are the group's to run.
void restartEndless(QObject &owner) {
    for (QObject *child : owner.children()) {
        if (qobject_cast<QQuickItem *>(child)) continue;
        if (!child->inherits("QQuickAbstractAnimation")) {
            restartEndless(*child);
            continue;
        }
        if (quick::endlessAnimation(*child) && child->property("running").toBool() &&
            !child->property("paused").toBool())
            QMetaObject::invokeMethod(child, "restart");
    }
}

void restartEndlessAnimations(QQuickItem *root) {
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        restartEndless(*item);
        pending.append(item->childItems());
    }
}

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

}  // namespace

void prepare(const char *fontsConf) {
    qputenv("FONTCONFIG_FILE", fontsConf);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void start() {
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans")));
    driver()->install();
}

void advance(int ms) {
    for (int t = 0; t < ms; t += kFrameMs) {
        driver()->step(kFrameMs);
        QCoreApplication::processEvents();
    }
}

QImage grab(QQuickView &view) {
    view.resize(760, 760);
    view.show();
    for (int t = 0; t < kSettleMs; t += kFrameMs) {
        driver()->step(kFrameMs);
        QCoreApplication::processEvents();
    }
    // Settled when two looks a turn apart find nothing loading: a theme
    // change can start a new decode from a queued binding update.
    QDeadlineTimer deadline(5000);
    int quietLooks = 0;
    while (quietLooks < 2 && !deadline.hasExpired()) {
        quietLooks = imagesLoading(view.contentItem()) ? 0 : quietLooks + 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(imagesLoading(view.contentItem())) << "images still loading";
    restartEndlessAnimations(view.contentItem());
    for (int t = 0; t < kEndlessPhaseMs; t += kFrameMs) {
        driver()->step(kFrameMs);
        QCoreApplication::processEvents();
    }
    return view.grabWindow().convertToFormat(QImage::Format_ARGB32);
}

void check(const QString &name, const QImage &image, const QString &referenceDir, const QString &outDir) {
    QDir().mkpath(outDir);
    EXPECT_TRUE(image.save(outDir + u'/' + name));
    if (referenceDir.isEmpty()) return;
    const QString reference = referenceDir + u'/' + name;
    if (qEnvironmentVariableIntValue("PELKO_UPDATE_REFERENCES") == 1) {
        QDir().mkpath(referenceDir);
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
        const QString stem = outDir + u'/' + name.chopped(4);
        d.map.save(stem + QStringLiteral("_diff.png"));
        ADD_FAILURE() << name.toStdString() << ": " << d.pixels << " pixels differ from the reference (see "
                      << stem.toStdString() << ".png and _diff.png)";
    }
}

}  // namespace pelko::testing::render
