// PelkoClientScript <address-space bytes> <processor seconds>
//
// Started by the client for each profile script. Reads from its input the
// script's length in bytes on a line of its own, the script, then the
// configuration's JSON text up to the end. Writes the JSON text of the new
// configuration and exits 0, or writes why there is none and exits 1. Beyond
// its address space the engine cannot allocate and the process ends (exit 3,
// or a signal); past its processor time it exits 4, and a second later the
// system ends it whatever it does.

#include "script_runner/script_run.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <new>
#include <string>

namespace {

bool limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit r{soft, hard};
    return ::setrlimit(resource, &r) == 0;
}

// Ended by the processor limit, the process would look to the client like
// one the memory limit ended (a signal): its own exit code tells them apart.
constexpr int kOutOfTime = 4;
extern "C" void outOfTime(int) { ::_exit(kOutOfTime); }

int fail(const char *why) {
    std::fputs(why, stdout);
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) return fail("usage: PelkoClientScript <address-space bytes> <processor seconds>");
    const unsigned long long bytes = std::strtoull(argv[1], nullptr, 10);
    const unsigned long long seconds = std::strtoull(argv[2], nullptr, 10);
    if (bytes == 0 || seconds == 0) return fail("limits must be positive");
    // Before anything large is mapped: from here the whole process, engine
    // and all, stays within them.
    std::signal(SIGXCPU, outOfTime);
    if (!limit(RLIMIT_AS, bytes, bytes) || !limit(RLIMIT_CPU, seconds, seconds + 1))
        return fail("cannot set the limits");

    try {
        std::string header;
        if (!std::getline(std::cin, header)) return fail("no script length");
        const std::size_t scriptLength = std::stoull(header);
        std::string script(scriptLength, '\0');
        if (!std::cin.read(script.data(), std::streamsize(scriptLength))) return fail("the script is cut short");
        const std::string config((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());

        QCoreApplication app(argc, argv);
        const auto outcome = runProfileScript(QString::fromUtf8(script.data(), qsizetype(script.size())),
                                              QByteArray::fromStdString(config));
        if (const auto *failure = std::get_if<ScriptFailure>(&outcome))
            return fail(failure->message.toUtf8().constData());
        const QByteArray &text = std::get<QByteArray>(outcome);
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::bad_alloc &) {
        return 3;
    } catch (const std::exception &e) {
        return fail(e.what());
    }
}
