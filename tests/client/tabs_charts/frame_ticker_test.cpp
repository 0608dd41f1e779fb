#include "widgets/frame_ticker.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// A ticker whose owner stops it on a frame with nothing left to animate must
// still be running after a start: the owner starts its animations only once
// ensureRunning() has returned.
TEST(FrameTicker, StartingDeliversNoFrameBeforeTheCallerIsReady) {
    bool animating = false;
    int frames = 0;
    FrameTicker *ticker = nullptr;
    FrameTicker owned([&] {
        ++frames;
        if (!animating) ticker->stop();
    });
    ticker = &owned;

    const int now = owned.ensureRunning();
    animating = true;
    EXPECT_EQ(now, 0);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(owned.state(), QAbstractAnimation::Running);

    QElapsedTimer t;
    t.start();
    while (frames < 3 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(frames, 3);
    animating = false;
    while (owned.state() == QAbstractAnimation::Running && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(owned.state(), QAbstractAnimation::Stopped);
}

TEST(EasedValue, EasesToTheTargetAndHoldsIt) {
    EasedValue v(1.0, 470, easeCurve());
    v.animateTo(0.2, 1000);
    EXPECT_TRUE(v.isRunning());
    v.advance(1000);
    EXPECT_DOUBLE_EQ(v.value(), 1.0);
    v.advance(1235);
    EXPECT_LT(v.value(), 0.6);  // the ease curve is past halfway at half time
    EXPECT_GT(v.value(), 0.2);
    v.advance(1470);
    EXPECT_DOUBLE_EQ(v.value(), 0.2);
    EXPECT_FALSE(v.isRunning());
    // A new target starts from where the value stands.
    v.animateTo(1.0, 2000);
    v.advance(2000);
    EXPECT_DOUBLE_EQ(v.value(), 0.2);
}

TEST(SpringProgress, RunsFromZeroWhateverItHeld) {
    SpringProgress p;
    p.set(0.7);
    p.restart(100);
    EXPECT_EQ(p.value(), 0);
    p.advance(150);
    EXPECT_GT(p.value(), 0);
    EXPECT_LT(p.value(), 1);
    p.advance(2000);
    EXPECT_EQ(p.value(), 1);
    EXPECT_FALSE(p.isRunning());
}

}  // namespace
