#pragma once

// What happened in each frame of a scroll, so a slow frame can be told
// apart: where its time went (the scroll step itself: bindings and
// delegates; then polish, scene-graph sync and drawing) and what the list
// did in it (headers made or handed to another group, slots added to the
// rows' pool, slots handed a new row) and whether the QML heap was collected.

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QAbstractItemModel;
class QJSEngine;
class QQuickWindow;

namespace pelko::bench {

struct FrameCause {
    double y = 0;            // where the frame scrolled to
    double stepMs = 0;       // the scroll step, up to its return
    double polishMs = 0;     // then up to the scene graph's sync
    double syncMs = 0;       // the sync
    double renderMs = 0;     // drawing and showing the frame
    double cpuMs = 0;        // the thread's processor time in all of it (less than
                             // the sum when other programs held the processor)
    int headersMade = 0;     // header delegates made (slots the headers' pool grew by)
    int headersRebound = 0;  // header slots handed another header
    int slotsAdded = 0;      // slots the rows' pool grew by
    int slotsRebound = 0;    // slots handed another row
    int collections = 0;     // QML garbage collections
    [[nodiscard]] double totalMs() const { return stepMs + polishMs + syncMs + renderMs; }
    [[nodiscard]] QString describe() const;
};

class FrameCauses {
public:
    // `headers` and `rows`: the list's windows of headers and of rows of cards;
    // `engine`: the engine whose collections are counted.
    FrameCauses(QQuickWindow &window, QJSEngine &engine, QAbstractItemModel &headers, QAbstractItemModel &rows);
    ~FrameCauses();
    FrameCauses(const FrameCauses &) = delete;
    FrameCauses &operator=(const FrameCauses &) = delete;

    // A frame starts: the scroll step to `y` is about to run.
    void start(double y);
    // The step returned; the rest of the frame follows on the event loop.
    void stepped();
    // The frame was shown: its record.
    [[nodiscard]] FrameCause finish();

private:
    // An object only the engine holds, which its next collection deletes;
    // its end counts a collection and sets the next one.
    void setCanary();

    QElapsedTimer _clock;
    qint64 _mark = 0;
    qint64 _cpuMark = 0;
    FrameCause _now;
    QList<QMetaObject::Connection> _connections;
    QJSEngine *_engine = nullptr;
    QPointer<QObject> _canary;
    double lap();
};

// How many frames went over the budget and what happened in them, then the
// `shown` slowest frames, one line each.
[[nodiscard]] QString slowFrameReport(const QList<FrameCause> &frames, double budgetMs, qsizetype shown);

}  // namespace pelko::bench
