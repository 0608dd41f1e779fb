/*
 * Splits the wall time between a frame's start and its swap into step, polish, sync and render,
 * and counts the list changes and garbage collections in between. Callers go start(), the scroll
 * step, stepped(), the event loop until a frame is swapped, then finish(). Window and model
 * signals meanwhile add to the shared record _now, and lap() moves one shared mark, so the phases
 * follow each other without gaps. slowFrameReport() then turns the collected records into text.
 */
#include "frame_causes.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QJSEngine>
#include <QQuickWindow>
#include <QStringList>

#include <algorithm>
#include <memory>

#include <time.h>

using namespace Qt::StringLiterals;

namespace pelko::bench {

namespace {

// Counts the calling thread's processor time, so start() and finish() must run on the same thread
// for their difference to mean anything.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

// Zero counts are left out: 2 headers made and 4 slots added end the line with ": 2 header(s)
// made, pool +4 slot(s)", and a frame without events ends at the bracket.
QString FrameCause::describe() const {
    QStringList events;
    if (headersMade) events.push_back(u"%1 header(s) made"_s.arg(headersMade));
    if (headersRebound) events.push_back(u"%1 header(s) rebound"_s.arg(headersRebound));
    if (slotsAdded) events.push_back(u"pool +%1 slot(s)"_s.arg(slotsAdded));
    if (slotsRebound) events.push_back(u"%1 slot(s) rebound"_s.arg(slotsRebound));
    if (collections) events.push_back(u"%1 collection(s)"_s.arg(collections));
    return u"y %1: %2 ms, %3 ms busy (step %4, polish %5, sync %6, render %7)%8"_s.arg(y, 0, 'f', 0)
        .arg(totalMs(), 0, 'f', 1)
        .arg(cpuMs, 0, 'f', 1)
        .arg(stepMs, 0, 'f', 1)
        .arg(polishMs, 0, 'f', 1)
        .arg(syncMs, 0, 'f', 1)
        .arg(renderMs, 0, 'f', 1)
        .arg(events.isEmpty() ? QString() : u": "_s + events.join(u", "_s));
}

FrameCauses::FrameCauses(QQuickWindow &window, QJSEngine &engine, QAbstractItemModel &headers, QAbstractItemModel &rows)
    : _engine(&engine) {
    _clock.start();
    setCanary();
    // Direct connections read the clock while the signal is being emitted; a queued call would
    // charge its own delay to the phase. The phases are added up, so a second frame before
    // finish() lands in the same record.
    _connections = {
        QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window, [this] { _now.polishMs += lap(); },
            Qt::DirectConnection),
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window, [this] { _now.syncMs += lap(); },
            Qt::DirectConnection),
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { _now.renderMs += lap(); }, Qt::DirectConnection),
        QObject::connect(&headers, &QAbstractItemModel::rowsInserted, &headers,
                         [this](const QModelIndex &, int first, int last) { _now.headersMade += last - first + 1; }),
        QObject::connect(&headers, &QAbstractItemModel::dataChanged, &headers,
                         [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                             // An empty role list means that all roles changed. Both ends of the
                             // range count: rows 3 to 5 give 5 - 3 + 1 = 3.
                             if (roles.isEmpty()) _now.headersRebound += to.row() - from.row() + 1;
                         }),
        QObject::connect(&rows, &QAbstractItemModel::rowsInserted, &rows,
                         [this](const QModelIndex &, int first, int last) { _now.slotsAdded += last - first + 1; }),
        // A slot handed another row changes every role; one whose row came
        // into reach or left it, only that.
        QObject::connect(&rows, &QAbstractItemModel::dataChanged, &rows,
                         [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                             if (roles.isEmpty()) _now.slotsRebound += to.row() - from.row() + 1;
                         }),
    };
}

FrameCauses::~FrameCauses() {
    for (const QMetaObject::Connection &c : std::as_const(_connections)) QObject::disconnect(c);
    // The canary's connection has no context object and is not in _connections. Left in place, it
    // would call into a destroyed recorder when the engine deletes the canary later.
    if (_canary) QObject::disconnect(_canary, nullptr, nullptr, nullptr);
}

void FrameCauses::setCanary() {
    QObject *const canary = std::make_unique<QObject>().release();  // the engine owns it
    // The object has no parent and the returned script value is dropped, so nothing keeps it from
    // the next collection.
    _engine->newQObject(canary);
    QObject::connect(canary, &QObject::destroyed, [this] {
        ++_now.collections;
        setCanary();
    });
    _canary = canary;
}

// Each call ends one phase and begins the next, so an extra call would take time away from the
// phase that follows.
double FrameCauses::lap() {
    const qint64 now = _clock.nsecsElapsed();
    const double ms = double(now - _mark) / 1e6;
    _mark = now;
    return ms;
}

void FrameCauses::start(double y) {
    // Drops whatever the signals added since the last finish().
    _now = FrameCause{};
    _now.y = y;
    _mark = _clock.nsecsElapsed();
    _cpuMark = threadCpuNs();
}

// The wait on the event loop after this mark counts as polish, up to the sync.
void FrameCauses::stepped() { _now.stepMs = lap(); }

FrameCause FrameCauses::finish() {
    // A collection hands the canary to deleteLater(), which the benchmark's
    // waits for a frame would leave pending.
    if (_canary) QCoreApplication::sendPostedEvents(_canary, QEvent::DeferredDelete);
    // Read after the canary's deletion, so that work is included.
    _now.cpuMs = double(threadCpuNs() - _cpuMark) / 1e6;
    return _now;
}

QString slowFrameReport(const QList<FrameCause> &frames, double budgetMs, qsizetype shown) {
    int slow = 0, withHeaders = 0, withGrowth = 0, withCollection = 0, plain = 0;
    int headers = 0, collections = 0;
    QList<qsizetype> order;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const FrameCause &f = frames.at(i);
        headers += f.headersMade;
        collections += f.collections;
        order.push_back(i);
        // A frame exactly on the budget is not slow. Headers and collections above are totals over
        // all frames, the counts below cover slow ones.
        if (f.totalMs() <= budgetMs) continue;
        ++slow;
        // The causes overlap: a slow frame that made a header and grew the pool counts in both, so
        // they can add up to more than the slow frames.
        withHeaders += f.headersMade > 0;
        withGrowth += f.slotsAdded > 0;
        withCollection += f.collections > 0;
        plain += f.headersMade == 0 && f.slotsAdded == 0 && f.collections == 0;
    }
    // Sorting indices keeps each frame's place in the run for the report; equal times stay in run
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return frames.at(a).totalMs() > frames.at(b).totalMs(); });
    QStringList lines{u"%1 frames, %2 headers made, %3 collections; %4 over %5 ms: %6 made a header, %7 grew the pool, "
                      "%8 collected, %9 none of these"_s.arg(frames.size())
                          .arg(headers)
                          .arg(collections)
                          .arg(slow)
                          .arg(budgetMs, 0, 'f', 1)
                          .arg(withHeaders)
                          .arg(withGrowth)
                          .arg(withCollection)
                          .arg(plain)};
    // With totals of 10, 30 and 20 ms and two shown, this lists frames 1 and 2, counted from 0.
    // Frames within the budget are listed too if there are too few slow ones.
    for (qsizetype i = 0; i < std::min(shown, order.size()); ++i)
        lines.push_back(u"  frame %1, %2"_s.arg(order.at(i)).arg(frames.at(order.at(i)).describe()));
    return lines.join(u'\n');
}

}  // namespace pelko::bench
