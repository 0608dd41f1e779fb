// The user script: the configuration reaches `main` as data, the script sees
// nothing of the host, its result must be an object, a script that never ends
// is stopped at the limit while the event loop keeps turning, and one that
// builds a huge value fails without the client's memory growing.

#include "state/script_evaluator.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/qt_tree_path.h"
#include "support/resident_peak.h"
#include "support/task_await.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

Result<Json> evaluate(const QString &script, Json config, std::chrono::milliseconds limit = 5s,
                      qint64 memoryBytes = ScriptRunner{}.memoryBytes) {
    ScriptRunner runner;
    runner.program = pelko::testing::qTreePath(SCRIPT_RUNNER_PATH);
    runner.timeLimit = limit;
    runner.memoryBytes = memoryBytes;
    auto task = evaluateProfileScript(script, std::move(config), runner);
    return awaitTask(task, 120s);
}

TEST(ScriptEvaluator, OutcomesTable) {
    // Text that ends the program if the configuration were spliced into it.
    const Json config{{"name", R"(x"}); throw new Error("spliced"); ({")"}, {"rules", {"MATCH,DIRECT"}}};
    struct Case {
        const char *name;
        QString script;
        std::optional<Json> expected;  // none: an error containing `error`
        const char *error;
    };
    const QList<Case> cases{
        {"returns the configuration unchanged", u"function main(c) { return c; }"_s,
         Json{{"name", config["name"]}, {"rules", {"MATCH,DIRECT"}}, {"proxy-providers", Json::object()}}, ""},
        {"sees an empty proxy-providers object",
         u"function main(c) { return {t: typeof c['proxy-providers'], n: Object.keys(c['proxy-providers']).length}; }"_s,
         Json{{"t", "object"}, {"n", 0}}, ""},
        {"sees nothing of the host",
         u"function main(c) { return {v: [typeof console, typeof Qt, typeof print, typeof XMLHttpRequest, typeof "
         "require]}; }"_s,
         Json{{"v", {"undefined", "undefined", "undefined", "undefined", "undefined"}}}, ""},
        {"a replaced global JSON does not matter",
         u"JSON.parse = null; JSON.stringify = null; function main(c) { return {ok: true}; }"_s, Json{{"ok", true}},
         ""},
        {"returns an array", u"function main(c) { return [c]; }"_s, std::nullopt, "main must return an object"},
        {"returns a number", u"function main(c) { return 3; }"_s, std::nullopt, "main must return an object"},
        {"returns null", u"function main(c) { return null; }"_s, std::nullopt, "main must return an object"},
        {"returns nothing", u"function main(c) {}"_s, std::nullopt, "got undefined"},
        {"defines no main", u"var x = 1;"_s, std::nullopt, "defines no function main"},
        {"does not parse", u"function main(c) { return {"_s, std::nullopt, "SyntaxError"},
        {"throws", u"function main(c) { throw new Error('bad input'); }"_s, std::nullopt, "bad input"},
    };
    // No case runs into the time limit: held still, its clock cannot end a
    // slow start on a busy machine.
    pelko::testing::FakeClock clock;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Json> r = evaluate(c.script, config);
        if (c.expected) {
            ASSERT_TRUE(r) << r.message.toStdString();
            EXPECT_EQ(*r, *c.expected);
        } else {
            ASSERT_FALSE(r);
            EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.error))) << r.message.toStdString();
        }
    }
}

// The limit runs on the client's clock, held still here: the script runs on
// (and the event loop turns) until that clock passes the limit, however long
// the machine takes.
TEST(ScriptEvaluator, ScriptThatNeverEndsIsStoppedAtTheLimit) {
    pelko::testing::FakeClock clock;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    ScriptRunner runner;
    runner.program = pelko::testing::qTreePath(SCRIPT_RUNNER_PATH);
    runner.timeLimit = 3s;
    auto task = evaluateProfileScript(u"function main(c) { while (true) {} }"_s, Json::object(), runner);
    ASSERT_TRUE(spinUntil([&] { return ticks >= 3 || task.isReady(); }, 60s));
    EXPECT_FALSE(task.isReady()) << "ended before its limit";
    clock.advance(2999ms);
    drainEvents();
    EXPECT_FALSE(task.isReady()) << "ended before its limit";
    clock.advance(1ms);
    const Result<Json> r = awaitTask(task, 60s);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.message.contains(u"ran longer than 3 s"_s)) << r.message.toStdString();
}

// The runner's own processor limit (a little past the time limit) ends a
// script the client's clock has not stopped yet, here because that clock is
// held still: the script ran too long, it did not run out of memory.
TEST(ScriptEvaluator, AScriptEndedByItsProcessorLimitRanTooLong) {
    pelko::testing::FakeClock clock;
    const Result<Json> r = evaluate(u"function main(c) { while (true) {} }"_s, Json::object(), 1s);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.message.contains(u"ran longer than 1 s"_s)) << r.message.toStdString();
}

// Scripts whose values grow without end, as a runaway string once reached
// 3.2 GB: each is stopped at its memory limit, and the client's own memory
// does not follow it. The time limit is on a clock held still, so it cannot
// come first; each script reaches 384 MB in well under a second.
TEST(ScriptEvaluator, AScriptThatBuildsHugeValuesIsStoppedAtItsMemoryLimit) {
    struct Case {
        const char *name;
        QString script;
    };
    const Case cases[] = {
        {"a string that doubles", u"function main(c) { let s = 'x'; for (;;) s = s + s; }"_s},
        {"a list that grows",
         u"function main(c) { const a = []; for (;;) a.push(new Array(1 << 16).fill(a.length)); }"_s},
        {"a repeat past any length", u"function main(c) { return {s: 'x'.repeat(1 << 29)}; }"_s},
    };
    pelko::testing::FakeClock clock;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = pelko::testing::resetResidentPeak();
        const Result<Json> r = evaluate(c.script, Json::object(), 20s, qint64(384) << 20);
        EXPECT_LT(pelko::testing::residentPeakBytes() - before, qint64(64) << 20);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.message.contains(u"needed more memory than the 384 MB"_s)) << r.message.toStdString();
    }
    // The next script runs as ever.
    const Result<Json> after = evaluate(u"function main(c) { return {ok: true}; }"_s, Json::object());
    ASSERT_TRUE(after) << after.message.toStdString();
    EXPECT_EQ(*after, (Json{{"ok", true}}));
}

}  // namespace
