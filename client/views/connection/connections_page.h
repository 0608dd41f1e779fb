#pragma once

// One opening of the Connections page: the engine's open connections, asked
// for one frame after the page is made and again one second after each
// refresh ended, so two refreshes of the loop never overlap; closing one or
// all connections, then refreshing at once; the search. While the window
// draws nothing (quiet) the loop waits, and it refreshes at once when the
// window draws again. Everything ends with the page: a refresh that comes
// back later changes nothing.

#include "common/lifetime.h"
#include "views/connection/tracker_filter_state.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ClockTimer;
class ConnectionsSource;

class ConnectionsPage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the connection services")
    Q_MOC_INCLUDE("views/connection/tracker_rows_model.h")
    Q_PROPERTY(TrackerRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY searchChanged)
    Q_PROPERTY(QStringList keywords READ keywords NOTIFY searchChanged)

public:
    using AfterNextFrame = std::function<void(std::function<void()>)>;
    static constexpr std::chrono::milliseconds refreshPause{1000};

    ConnectionsPage(ConnectionsSource &source, AfterNextFrame afterNextFrame, QObject *parent = nullptr);
    ~ConnectionsPage() override;

    [[nodiscard]] TrackerRowsModel *rows() { return &_filter.rows(); }
    [[nodiscard]] QString query() const { return _filter.state().query; }
    [[nodiscard]] QStringList keywords() const { return _filter.state().keywords; }
    [[nodiscard]] const TrackerInfosState &state() const { return _filter.state(); }
    // Refreshes started, and whether one is running.
    [[nodiscard]] int refreshes() const { return _refreshes; }
    [[nodiscard]] bool refreshing() const { return _running > 0; }

    // The window stopped drawing (true) or draws again (false).
    void setQuiet(bool quiet);

    Q_INVOKABLE void setQuery(const QString &query);
    Q_INVOKABLE void setKeywords(const QStringList &keywords);
    Q_INVOKABLE void close(const QString &id);
    Q_INVOKABLE void closeAll();

Q_SIGNALS:
    void searchChanged();

private:
    void scheduleLoopRefresh();
    QCoro::Task<> refresh(bool loop);

    ConnectionsSource &_source;
    AfterNextFrame _afterNextFrame;
    TrackerFilterState _filter{false};
    std::unique_ptr<ClockTimer> _timer;
    int _refreshes = 0;
    int _running = 0;
    bool _quiet = false;
    // The loop's next refresh waits for the window to draw again.
    bool _due = false;
    Lifetime _lifetime;
};
