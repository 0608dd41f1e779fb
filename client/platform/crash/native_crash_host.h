#pragma once

#include <string>

// The native side of crash reporting, armed first thing in main(), before any
// Qt object exists, so that a crash anywhere later still leaves a record.
//
// install() writes this start's session marker
//   windows_native_session_v1_<ms>_<pid>.txt
// and arms handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. A handler
// runs on an alternate stack, so a stack overflow is still reported: the
// installing thread gets one here, every thread the client starts its own
// (platform/alt_signal_stack.h). It writes the native crash marker
//   windows_native_crash_v1_<ms>_<pid>.txt
// into the directory opened at install time, from fields rendered at install
// time, with only async-signal-safe calls (write, fsync, rename), and then
// re-raises the signal with its default action, so the process still ends by
// that signal. Both markers are written to a temporary name and renamed. The
// crash marker reaches the disk before it takes its name; the session marker
// takes its name at once and a short-lived thread flushes it, so the start
// does not wait for the disk.
//
// The markers are read by the reporting pass, which knows Windows exception
// codes; signals map onto them as follows:
//
//   signal                                    exception_code   reported as
//   SIGSEGV, fault address within 64 KiB      0xc00000fd       stack_overflow
//            of the interrupted stack pointer
//   SIGSEGV, any other address                0xc0000005       access_violation
//   SIGBUS                                    0xc0000005       access_violation
//   SIGILL                                    0xc000001d       illegal_instruction
//   SIGFPE                                    0xc0000094       integer_divide_by_zero
//   SIGABRT                                   0xc0000409       stack_buffer_overrun
//                                                              (abort(): a fail-fast)
//
// "module" is the file name of the mapping that holds the faulting
// instruction (read from /proc/self/maps in the handler) and "module_offset"
// the instruction's offset in that file, in hexadecimal. No minidump is
// written ("has_minidump=0").
namespace NativeCrashHost {

struct Options {
    std::string crashDirectory;  // created owner-only when missing
    std::string appVersion;
    std::string telemetryEnvironment = "production";
};

enum class InstallOutcome {
    installed,          // session marker written, handlers armed
    noSessionMarker,    // handlers armed, the session marker could not be written
    directoryUnusable,  // the folder cannot be created or opened: nothing armed
    alreadyInstalled,   // a second call changes nothing
};

// Call once, on the main thread, before any other thread starts.
InstallOutcome install(const Options &options);

// The client's own crash reporter has already written a marker for the death
// now under way (an uncaught exception, a fatal Qt message); the abort that
// follows then leaves no second marker, so one death counts once.
// Async-signal-safe.
void noteFatalRecorded() noexcept;

}  // namespace NativeCrashHost
