/*
 * Turns three termination signals and the application's Quit events into one method call on a
 * handler. setMethodCallHandler drives it all: a non-empty handler installs the hooks, an empty
 * one removes them. A signal travels through the pipe to the notifier, then onSignalled and send;
 * a Quit event reaches send through eventFilter. The pipe is shared by the whole process, while
 * the notifier and the saved signal actions belong to the instance.
 */
#include "platform/desktop/linux/termination_notices.h"

#include "common/caught.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe lives for the process: a signal that arrives while one instance
// goes and the next comes still finds it.
int pipeFds[2] = {-1, -1};

extern "C" void onTerminationSignal(int signo) {
    const int saved = errno;
    const char byte = char(signo);
    // Nothing else is safe in a handler; a full pipe already holds a notice.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    // write may change errno, and the interrupted code may be about to read its own value.
    errno = saved;
}

bool ensurePipe() {
    if (pipeFds[0] >= 0) return true;
    // Non-blocking matters at both ends: the handler must not hang on a full pipe, and the read
    // loop in onSignalled ends when an empty pipe returns -1.
    return ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0;
}

}  // namespace

struct TerminationNotices::Saved {
    std::array<struct sigaction, kSignals.size()> previous{};
};

TerminationNotices::TerminationNotices(std::function<bool()> letQuitThrough, QObject *parent)
    : QObject(parent), _letQuitThrough(std::move(letQuitThrough)), _saved(std::make_unique<Saved>()) {}

TerminationNotices::~TerminationNotices() { uninstall(); }

void TerminationNotices::install() {
    if (_installed || !ensurePipe()) return;
    _installed = true;
    _notifier = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, [this] { onSignalled(); });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // The pipe and notifier exist by now, so a signal arriving between two of these calls is
    // already delivered. Each old action is stored at its signal's index, which uninstall relies
    // on.
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &sa, &_saved->previous[i]);
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

void TerminationNotices::uninstall() {
    if (!_installed) return;
    _installed = false;
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &_saved->previous[i], nullptr);
    _notifier.reset();
}

void TerminationNotices::setMethodCallHandler(std::function<void(const QString &)> handler) {
    _handler = std::move(handler);
    if (_handler) install();
    else uninstall();
}

void TerminationNotices::onSignalled() {
    // Every signal that came is one notice.
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        // The byte values are not looked at, only counted: SIGTERM followed by SIGINT before the
        // loop runs gives two bytes and two calls.
        for (ssize_t i = 0; i < n; ++i) send(u"shouldTerminate"_s);
    }
}

bool TerminationNotices::eventFilter(QObject *watched, QEvent *event) {
    // Without a _letQuitThrough callback the Quit event is held back too; returning true keeps it
    // from the application.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit &&
        !(_letQuitThrough && _letQuitThrough())) {
        send(u"shouldTerminate"_s);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TerminationNotices::send(const QString &method) {
    if (!_handler) return;
    try {
        _handler(method);
    } catch (...) {
        reportCaught(u"window_ext "_s + method);
    }
}

#include "moc_termination_notices.cpp"
