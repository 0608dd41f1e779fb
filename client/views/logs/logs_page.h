#pragma once

// One opening of the logs page: the log ring, newest first, followed under
// the "logs" throttle of 300 ms (see RingFollower); the level keywords and
// the search; following the newest record until the user scrolls; the export
// of the whole ring. Everything but a running export ends with the page.

#include "models/common/view_lists.h"
#include "views/logs/log_rows_model.h"
#include "views/shared/ring_follower.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class LogsPage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the logs services")
    Q_MOC_INCLUDE("views/logs/log_rows_model.h")
    Q_PROPERTY(LogRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY searchChanged)
    Q_PROPERTY(QStringList keywords READ keywords NOTIFY searchChanged)
    Q_PROPERTY(bool autoScrollToEnd READ autoScrollToEnd WRITE setAutoScrollToEnd NOTIFY autoScrollToEndChanged)

public:
    using AfterNextFrame = RingFollower<Log>::AfterNextFrame;
    static constexpr std::chrono::milliseconds throttle{300};

    // `throttler` (the process's one in the program) outlives the page;
    // `exportLogs` runs the export with its messages.
    LogsPage(StateCell<Ring<Log>> &ring, Throttler &throttler, AfterNextFrame afterNextFrame,
             std::function<void()> exportLogs, QObject *parent = nullptr);
    ~LogsPage() override;

    [[nodiscard]] LogRowsModel *rows() { return &_rows; }
    [[nodiscard]] QString query() const { return _state.query; }
    [[nodiscard]] QStringList keywords() const { return _state.keywords; }
    [[nodiscard]] bool autoScrollToEnd() const { return _state.autoScrollToEnd; }
    [[nodiscard]] const LogsState &state() const { return _state; }
    // Lists applied since the page was made (the first one included).
    [[nodiscard]] int applied() const { return _follower.applied(); }

    // The window stopped drawing (true) or draws again (false).
    void setQuiet(bool quiet) { _follower.setQuiet(quiet); }
    void setAutoScrollToEnd(bool follow);
    Q_INVOKABLE void setQuery(const QString &query);
    Q_INVOKABLE void setKeywords(const QStringList &keywords);
    Q_INVOKABLE void exportLogs();

Q_SIGNALS:
    void searchChanged();
    void autoScrollToEndChanged();

private:
    void redraw();

    std::function<void()> _export;
    LogsState _state;
    LogRowsModel _rows;
    RingFollower<Log> _follower;
};
