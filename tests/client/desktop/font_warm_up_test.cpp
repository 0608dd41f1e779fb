// The start's font warm-up: it tells once its filling of the font database has
// ended, whichever way it ended, and not before; the root view's splash waits
// for that to show its text.

#include "platform/desktop/linux/font_warm_up.h"
#include "support/event_loop.h"

#include <QCoroFuture>
#include <QFontDatabase>
#include <QFuture>
#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> awaitThen(QFuture<void> filled, bool fails) {
    co_await filled;
    if (fails) throw std::runtime_error("no fonts");
}

TEST(FontWarmUp, IsReadyOnceItsFillingEndsWhicheverWayItEnds) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "ends");
        QPromise<void> filling;
        filling.start();
        FontWarmUp fonts(awaitThen(filling.future(), fails));
        QSignalSpy told(&fonts, &FontWarmUp::readyChanged);
        drainEvents();
        EXPECT_FALSE(fonts.ready());
        filling.finish();
        ASSERT_TRUE(spinUntil([&] { return fonts.ready(); }));
        drainEvents();
        EXPECT_EQ(told.count(), 1);
    }
}

// The program's own filling, on a worker: the database is there once it is ready.
TEST(FontWarmUp, TheProgramsFillingEndsWithTheFontsKnown) {
    FontWarmUp fonts(fillFontDatabaseInWorker());
    ASSERT_TRUE(spinUntil([&] { return fonts.ready(); }, 60s));
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

// Gone before its filling ends: nothing is told to a dead object.
TEST(FontWarmUp, GoneBeforeTheFillingEnds) {
    QPromise<void> filling;
    filling.start();
    { FontWarmUp fonts(awaitThen(filling.future(), false)); }
    filling.finish();
    drainEvents();
}

}  // namespace
