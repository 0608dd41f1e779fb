/*
 * Keeps the login entry in step across two registry values and, when a folder is given, an
 * autostart file. The awaitable methods run their synchronous counterparts in a worker;
 * updateStatus reads the state first and then enables or disables only on a difference. Writing
 * stops at the first failure and leaves earlier writes in place, while removal goes on through the
 * remaining places.
 */
#include "common/desktop_hooks/launch.h"

#include "common/common_print.h"
#include "common/task/worker.h"
#include "platform/desktop/desktop_entry.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

const QString AutoLaunch::kRunKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
const QString AutoLaunch::kApprovedKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"_s;
const QString AutoLaunch::kValueName = u"Pelko VPN"_s;
const QString AutoLaunch::kArgument = u"--auto-start"_s;

namespace {
void log(const QString &line) { CommonPrint::instance().log(u"[auto-launch] "_s + line, LogLevel::warning); }
}  // namespace

AutoLaunch::AutoLaunch(Target target) : _target(std::move(target)) {}

AutoLaunch &AutoLaunch::instance() {
    // Built on the first call and kept from then on. The executable path comes from
    // QCoreApplication, so the application object must exist before that call.
    static AutoLaunch launch(
        Target{currentUserRegistry(), QCoreApplication::applicationFilePath(), DesktopEntry::autostartDir()});
    return launch;
}

// For /opt/my app/client this gives "/opt/my app/client" --auto-start, quotes included.
// readEnabled compares the stored text with this result exactly, so a change of format makes
// entries written earlier read as disabled.
QString AutoLaunch::runCommand() const { return u'"' + _target.executablePath + u"\" "_s + kArgument; }

std::optional<QString> AutoLaunch::autostartCommand() const {
    const auto program = DesktopEntry::quotedProgram(_target.executablePath);
    // Without a quoted form of the path there is no command: writeEnabled then fails and
    // readEnabled cannot find a match.
    if (!program) return std::nullopt;
    return QString(*program + u' ' + kArgument);
}

QByteArray AutoLaunch::approvedValue() {
    QByteArray value(12, '\0');
    // 2 is binary 10, so bit 0 is clear and readEnabled accepts the value.
    value[0] = 2;
    return value;
}

bool AutoLaunch::readEnabled() const {
    if (!_target.registry) return false;
    const auto run = _target.registry->readString(kRunKey, kValueName);
    // An entry left by a copy of the program at another path does not match and counts as
    // disabled, so updateStatus(true) writes it anew with the current path.
    if (!run || *run != runCommand()) return false;
    // A first byte of 3 (binary 11) has bit 0 set and means off. An absent value does not disable
    // the entry, but a read that fails for another reason does.
    const auto approved = _target.registry->readBinary(kApprovedKey, kValueName);
    if (approved) {
        // Bit 0 of the first byte set: the user turned the entry off.
        if (approved->size() >= 2 && (quint8(approved->at(0)) & 1) != 0) return false;
    } else if (approved.error().kind != RegistryError::Kind::notFound) {
        return false;
    }
    if (_target.autostartDir) {
        const auto exec = DesktopEntry::autostartExec(*_target.autostartDir);
        // A missing autostart entry is turned away before the comparison, so it cannot pass as a
        // match when autostartCommand has no result either.
        if (!exec || exec != autostartCommand()) return false;
    }
    return true;
}

bool AutoLaunch::writeEnabled() const {
    if (!_target.registry) return false;
    if (const auto r = _target.registry->writeString(kRunKey, kValueName, runCommand()); !r) {
        log(u"Run value not written: "_s + r.error().message);
        return false;
    }
    if (const auto r = _target.registry->writeBinary(kApprovedKey, kValueName, approvedValue()); !r) {
        log(u"StartupApproved value not written: "_s + r.error().message);
        return false;
    }
    if (_target.autostartDir) {
        const auto exec = autostartCommand();
        if (!exec) {
            log(u"executable path cannot go into an autostart entry"_s);
            return false;
        }
        if (const auto r = DesktopEntry::writeAutostart(*_target.autostartDir, *exec); !r) {
            log(u"autostart entry not written: "_s + r.error());
            return false;
        }
    }
    return true;
}

bool AutoLaunch::removeEntry() const {
    if (!_target.registry) return false;
    // Remembers a failure without stopping, so that one value that cannot be deleted does not keep
    // the others in place.
    bool ok = true;
    for (const QString &key : {kRunKey, kApprovedKey}) {
        if (const auto r = _target.registry->deleteValue(key, kValueName); !r) {
            log(u"value not removed: "_s + r.error().message);
            ok = false;
        }
    }
    if (_target.autostartDir) {
        if (const auto r = DesktopEntry::removeAutostart(*_target.autostartDir); !r) {
            log(u"autostart entry not removed: "_s + r.error());
            ok = false;
        }
    }
    return ok;
}

QCoro::Task<bool> AutoLaunch::isEnable() const {
    // The worker gets its own copy of the object, so it does not depend on this one staying alive;
    // the copy shares the registry through its shared pointer.
    auto job = pelko::task::runInWorker([self = *this] { return self.readEnabled(); });
    co_return co_await std::move(job);
}

QCoro::Task<bool> AutoLaunch::enable() const {
    auto job = pelko::task::runInWorker([self = *this] { return self.writeEnabled(); });
    co_return co_await std::move(job);
}

QCoro::Task<bool> AutoLaunch::disable() const {
    auto job = pelko::task::runInWorker([self = *this] { return self.removeEntry(); });
    co_return co_await std::move(job);
}

QCoro::Task<> AutoLaunch::updateStatus(bool wanted) const {
    // A copy: the entry's target cannot change under a running update.
    const AutoLaunch self = *this;
    auto reading = self.isEnable();
    const bool enabled = co_await std::move(reading);
    // A state that could not be read counts as false, so with `wanted` true the entry is written
    // again.
    if (enabled == wanted) co_return;
    auto writing = wanted ? self.enable() : self.disable();
    // The bool result is dropped: the caller is not told of a failed write or removal.
    co_await std::move(writing);
}
