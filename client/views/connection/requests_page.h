#pragma once

// One opening of the Requests page: the requests ring, newest first, followed
// under the "requests" throttle of 300 ms (see RingFollower); following the
// newest entry until the user scrolls. Everything ends with the page.

#include "views/connection/tracker_filter_state.h"
#include "views/shared/ring_follower.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class RequestsPage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the connection services")
    Q_MOC_INCLUDE("views/connection/tracker_rows_model.h")
    Q_PROPERTY(TrackerRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY searchChanged)
    Q_PROPERTY(QStringList keywords READ keywords NOTIFY searchChanged)
    Q_PROPERTY(bool autoScrollToEnd READ autoScrollToEnd WRITE setAutoScrollToEnd NOTIFY autoScrollToEndChanged)

public:
    using AfterNextFrame = RingFollower<TrackerInfo>::AfterNextFrame;
    static constexpr std::chrono::milliseconds throttle{300};

    // `throttler` (the process's one in the program) outlives the page.
    RequestsPage(StateCell<Ring<TrackerInfo>> &ring, Throttler &throttler, AfterNextFrame afterNextFrame,
                 QObject *parent = nullptr);
    ~RequestsPage() override;

    [[nodiscard]] TrackerRowsModel *rows() { return &_filter.rows(); }
    [[nodiscard]] QString query() const { return _filter.state().query; }
    [[nodiscard]] QStringList keywords() const { return _filter.state().keywords; }
    [[nodiscard]] bool autoScrollToEnd() const { return _filter.state().autoScrollToEnd; }
    [[nodiscard]] const TrackerInfosState &state() const { return _filter.state(); }
    // Lists applied since the page was made (the first one included).
    [[nodiscard]] int applied() const { return _follower.applied(); }

    // The window stopped drawing (true) or draws again (false).
    void setQuiet(bool quiet) { _follower.setQuiet(quiet); }
    void setAutoScrollToEnd(bool follow);
    Q_INVOKABLE void setQuery(const QString &query);
    Q_INVOKABLE void setKeywords(const QStringList &keywords);

Q_SIGNALS:
    void searchChanged();
    void autoScrollToEndChanged();

private:
    // The row texts of `entries`: the entries shown already keep theirs, and
    // only the new ones are made.
    [[nodiscard]] QList<TrackerRow> rowsOf(const QList<TrackerInfo> &entries) const;

    TrackerFilterState _filter{true};
    RingFollower<TrackerInfo> _follower;
};
