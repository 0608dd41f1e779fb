// The user script: the configuration reaches `main` as data, the script sees
// nothing of the host, its result must be an object, and a script that never
// ends is stopped at the limit while the event loop keeps turning.

#include "state/script_evaluator.h"
#include "support/task_await.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

Result<Json> evaluate(const QString &script, Json config, std::chrono::milliseconds limit = 5s) {
    auto task = evaluateProfileScript(script, std::move(config), limit);
    return awaitTask(task, 30s);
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

TEST(ScriptEvaluator, ScriptThatNeverEndsIsStoppedAtTheLimit) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    const Result<Json> r = evaluate(u"function main(c) { while (true) {} }"_s, Json::object(), 300ms);
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_GE(ticks, 5);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.message.contains(u"ran longer than 0.3 s"_s)) << r.message.toStdString();
}

}  // namespace
