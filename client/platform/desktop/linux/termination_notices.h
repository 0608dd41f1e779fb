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

#include "platform/desktop/window_ext_channel.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class TerminationNotices final : public QObject, public WindowExtChannel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationNotices)

public:
    // One at a time: while it has a method-call handler it owns the three
    // signals' handlers and the application's Quit events, and puts the
    // previous handlers back when the handler goes (or it does).
    explicit TerminationNotices(std::function<bool()> letQuitThrough = {}, QObject *parent = nullptr);
    ~TerminationNotices() override;

    void setMethodCallHandler(std::function<void(const QString &method)> handler) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onSignalled();
    void send(const QString &method);
    void install();
    void uninstall();

    std::function<bool()> _letQuitThrough;
    std::function<void(const QString &)> _handler;
    std::unique_ptr<QSocketNotifier> _notifier;
    struct Saved;
    std::unique_ptr<Saved> _saved;
    bool _installed = false;
};
