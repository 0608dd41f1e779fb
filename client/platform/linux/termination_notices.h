#pragma once

// "shouldTerminate" on Linux: the termination signals (SIGTERM from the
// session or a service manager, SIGINT, SIGHUP when the terminal or session
// goes) and the session manager's request to quit the application.
//
// The signal handler only writes the signal's number into a pipe (nothing
// else is safe there); the read end is watched on the event loop, where the
// notice is sent. The session manager's quit reaches the application as a
// Quit event: it is taken and becomes the notice too, unless `letQuitThrough`
// says the program is ending anyway (the exit sequence then quits).

#include "platform/window_ext_channel.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class TerminationNotices final : public QObject, public WindowExtChannel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationNotices)

public:
    // One at a time: it owns the three signals' handlers while it lives and
    // puts the previous ones back when it goes.
    explicit TerminationNotices(std::function<bool()> letQuitThrough = {}, QObject *parent = nullptr);
    ~TerminationNotices() override;

    void setMethodCallHandler(std::function<void(const QString &method)> handler) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onSignalled();
    void send(const QString &method);

    std::function<bool()> _letQuitThrough;
    std::function<void(const QString &)> _handler;
    std::unique_ptr<QSocketNotifier> _notifier;
    struct Saved;
    std::unique_ptr<Saved> _saved;
};
