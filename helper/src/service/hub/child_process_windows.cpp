/*
 * Starts a child with CreateProcessW, checks it and ends it. spawnChild makes a pipe for standard
 * error, lists the handles the child may inherit, builds one quoted command line and returns the
 * process handle with the pipe's read end. The child is then followed through that handle:
 * childRunning polls it, terminateAndWait waits on it and closes it, and readPipe drains the pipe
 * until its last write end is gone.
 */
#include <windows.h>

#include <vector>

#include "service/hub/child_process.h"
#include "service/hub/os_error.h"
#include "service/hub/wide_text.h"

namespace pelko::helper {
namespace {

// The standard quoting of one command-line argument: quoted when empty or when
// it holds a blank or a tab; backslashes before a quote are doubled.
void appendQuoted(std::wstring &line, const std::wstring &arg) {
    // A quote inside the argument forces quoting too; anything else passes unchanged, so C:\a\b
    // stays as it is.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line.push_back(L'"');
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // The 2n+1 backslashes read back as n plus a literal quote: a\"b, with one backslash, gets
        // three before its quote. Backslashes before other characters keep their number.
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

// A handle without the inherit flag in the list would make CreateProcessW fail.
bool inheritable(HANDLE h) {
    DWORD flags = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetHandleInformation(h, &flags) &&
           (flags & HANDLE_FLAG_INHERIT) != 0;
}

}  // namespace

Outcome<SpawnedChild> spawnChild(const ProgramFile &program, const std::string &path, const std::string &arg) {
    // The process is created from the service's copy, which stays open
    // without write or delete sharing meanwhile; the command line names the
    // program as the caller did.
    const std::wstring named = toWide(path);
    const std::wstring argument = toWide(arg);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &sa, 0)) return Outcome<SpawnedChild>::failure(osErrorText(lastOsError()));
    UniqueHandle pipeRead(readEnd);
    UniqueHandle pipeWrite(writeEnd);
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    // Only the pipe and the service's own standard handles reach the child:
    // sockets of the service must not live on in the engine.
    std::vector<HANDLE> inherit{writeEnd};
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    for (HANDLE h : {in, out})
        if (inheritable(h) && h != writeEnd) inherit.push_back(h);
    // The first call only reports the size needed, so its failure is expected.
    SIZE_T attrSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
    std::vector<unsigned char> attrBuffer(attrSize);
    auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuffer.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attrSize))
        return Outcome<SpawnedChild>::failure(osErrorText(lastOsError()));
    // Declared after the buffer and the handle vector, so the list is deleted before the memory it
    // refers to is freed, on the early returns as well.
    struct AttributeListCleanup {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~AttributeListCleanup() { ::DeleteProcThreadAttributeList(list); }
    } cleanup{attributes};
    if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                     inherit.size() * sizeof(HANDLE), nullptr, nullptr))
        return Outcome<SpawnedChild>::failure(osErrorText(lastOsError()));

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = in;
    si.StartupInfo.hStdOutput = out;
    si.StartupInfo.hStdError = writeEnd;
    si.lpAttributeList = attributes;

    // CreateProcessW may write into this buffer, so it has to be a modifiable string.
    std::wstring commandLine;
    appendQuoted(commandLine, named);
    commandLine.push_back(L' ');
    appendQuoted(commandLine, argument);

    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(program.path().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo, &pi))
        return Outcome<SpawnedChild>::failure(osErrorText(lastOsError()));
    // pipeWrite closes on return, so the service's own write end cannot keep the reader from
    // seeing the pipe break.
    SpawnedChild child;
    child.handles.process.reset(pi.hProcess);
    child.handles.thread.reset(pi.hThread);
    child.stderrRead = std::move(pipeRead);
    return Outcome<SpawnedChild>::success(std::move(child));
}

bool childRunning(const ChildHandles &child) {
    return child.process.valid() && ::WaitForSingleObject(child.process.get(), 0) == WAIT_TIMEOUT;
}

void terminateAndWait(ChildHandles &child) {
    if (!child.process.valid()) return;
    ::TerminateProcess(child.process.get(), 1);
    ::WaitForSingleObject(child.process.get(), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(child.process.get(), &code);
    // Cleared handles make a second call return at once and childRunning answer false.
    child.process.reset();
    child.thread.reset();
}

long readPipe(NativeHandle pipe, char *buffer, std::size_t size) {
    DWORD n = 0;
    if (!::ReadFile(pipe, buffer, static_cast<DWORD>(size), &n, nullptr))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(n);
}

}  // namespace pelko::helper
