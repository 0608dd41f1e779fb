// Why a task whose call holds a lambda is built into a named variable before it
// is awaited: GCC 12 destroys a closure written inside a co_await's operand a
// second time once the awaited work ends, so whatever it captured by value is
// freed twice (scripts/co_await_lambdas.py finds such awaits).

#include "common/completer.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <functional>

namespace {

// Counts its copies in and out of being.
struct Tally {
    int made = 0;
    int gone = 0;
};

class Counted {
public:
    explicit Counted(Tally &tally) : _tally(&tally) { ++_tally->made; }
    Counted(const Counted &other) : _tally(other._tally) { ++_tally->made; }
    Counted(Counted &&other) noexcept : _tally(other._tally) { ++_tally->made; }
    Counted &operator=(const Counted &) = delete;
    Counted &operator=(Counted &&) = delete;
    ~Counted() { ++_tally->gone; }
    [[nodiscard]] int value() const { return 7; }

private:
    Tally *_tally;
};

// Suspends until the test completes `resume`, then calls the function it was given.
QCoro::Task<int> callLater(Completer<int> resume, std::function<int()> fn) {
    co_await resume;
    co_return fn();
}

QCoro::Task<int> namedThenAwaited(Tally &tally, Completer<int> resume) {
    auto calling = callLater(resume, [counted = Counted(tally)] { return counted.value(); });
    co_return co_await calling;
}

QCoro::Task<int> awaitedInPlace(Tally &tally, Completer<int> resume) {
    co_return co_await callLater(resume, [counted = Counted(tally)] { return counted.value(); });
}

struct Case {
    const char *name;
    QCoro::Task<int> (*await)(Tally &, Completer<int>);
    int extraDestructions;
};

}  // namespace

TEST(CoroutineLambda, ACaptureIsDestroyedOnceForEachCopyOnlyWhenTheTaskIsNamedFirst) {
    const Case cases[] = {
        {"named, then awaited", namedThenAwaited, 0},
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
        // The compiler fault itself, kept in view: when it is gone, this row
        // fails, and the rule (with scripts/co_await_lambdas.py) can go too.
        {"awaited in place", awaitedInPlace, 1},
#endif
    };
    for (const Case &c : cases) {
        Tally tally;
        Completer<int> resume;
        QCoro::Task<int> task = c.await(tally, resume);
        ASSERT_FALSE(task.isReady()) << c.name;
        resume.complete(0);
        EXPECT_EQ(awaitTask(task), 7) << c.name;
        EXPECT_EQ(tally.gone - tally.made, c.extraDestructions) << c.name << ": made " << tally.made;
    }
}
