/*
 * Turns a program named by a caller into a private copy that can be hashed and started.
 * ProgramFile::open opens the source under the caller's token, checks through that handle that it
 * is a disk file of acceptable size, and then goes back to the service's own rights to make a
 * folder and fill the copy. The copy is reopened for reading, and that handle goes into the
 * ProgramFile together with the ScratchEntry. sha256Hex reads through the same handle, so the
 * digest belongs to the copy and not to the caller's path.
 */
#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "service/hub/hub_settings.h"
#include "service/hub/program_file.h"
#include "service/hub/wide_text.h"

namespace pelko::helper {
namespace {

// The handle stays null when the provider could not be opened, and the destructor then has nothing
// to close.
struct AlgorithmCloser {
    BCRYPT_ALG_HANDLE h = nullptr;
    ~AlgorithmCloser() {
        if (h != nullptr) ::BCryptCloseAlgorithmProvider(h, 0);
    }
};

struct HashCloser {
    BCRYPT_HASH_HANDLE h = nullptr;
    ~HashCloser() {
        if (h != nullptr) ::BCryptDestroyHash(h);
    }
};

// Opens files as the caller on this thread for as long as it lives.
class Impersonation {
public:
    explicit Impersonation(const CallerRights &rights) {
        if (!rights.token) {
            _active = true;  // the service's own rights
            return;
        }
        // A null thread means the current one. If the token cannot be set, both flags stay false,
        // and open gives up instead of opening the path with the service's rights.
        _active = _reverts = ::SetThreadToken(nullptr, rights.token->get()) != FALSE;
    }
    ~Impersonation() {
        // Runs only if a token was set here, so an object made without one leaves the thread as it
        // was.
        if (_reverts) ::RevertToSelf();
    }
    Impersonation(const Impersonation &) = delete;
    Impersonation &operator=(const Impersonation &) = delete;

    [[nodiscard]] bool active() const { return _active; }

private:
    bool _active = false;
    bool _reverts = false;
};

// A new folder under the system's own temporary folder that only SYSTEM and
// administrators may open (no inherited rights): made by the service under a
// random name, so nobody can have prepared it or link it elsewhere.
std::optional<std::wstring> privateFolder() {
    std::wstring windows(MAX_PATH, L'\0');
    const UINT n = ::GetSystemWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
    // On success n is the length without the terminator; a buffer that is too small yields the
    // size needed, which the second test catches.
    if (n == 0 || n >= windows.size()) return std::nullopt;
    windows.resize(n);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // OICI lets files made inside inherit the same two entries, which is how the copy gets its
    // protection without a descriptor of its own.
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return std::nullopt;
    // The conversion allocates the descriptor, and it must live until the last CreateDirectoryW;
    // this frees it on each way out.
    struct DescriptorFree {
        PSECURITY_DESCRIPTOR d;
        ~DescriptorFree() { ::LocalFree(d); }
    } freeDescriptor{descriptor};
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::array<unsigned char, 16> random{};
        if (::BCryptGenRandom(nullptr, random.data(), static_cast<ULONG>(random.size()),
                              BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
            return std::nullopt;
        std::wstring folder = windows + L"\\Temp\\pelko-engine-";
        for (const unsigned char b : random) {
            // Each byte gives two digits, high half first: 0x3a becomes "3a", so 16 bytes make 32
            // characters.
            folder.push_back(kHex[b >> 4]);
            folder.push_back(kHex[b & 0xF]);
        }
        if (::CreateDirectoryW(folder.c_str(), &attributes)) return folder;
        // A name already taken is never adopted, since that folder may carry other permissions;
        // another random name is tried, up to eight in all. Other errors would only repeat.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
    }
    return std::nullopt;
}

// Copies the source to its end into the target; false when a read or a write
// fails or the source grows past kMaxProgramFileBytes.
bool copyWhole(HANDLE source, HANDLE target) {
    std::vector<unsigned char> piece(kDigestPieceBytes);
    std::uint64_t total = 0;
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(source, piece.data(), static_cast<DWORD>(piece.size()), &n, nullptr)) return false;
        if (n == 0) return true;
        total += n;
        // Checked against the bytes really read and before the write, so the piece that crosses
        // the limit never reaches the target.
        if (total > kMaxProgramFileBytes) return false;
        DWORD written = 0;
        if (!::WriteFile(target, piece.data(), n, &written, nullptr) || written != n) return false;
    }
}

}  // namespace

std::optional<ProgramFile> ProgramFile::open(const std::string &path, const CallerRights &rights) {
    const std::wstring wide = toWide(path);
    if (wide.empty()) return std::nullopt;
    UniqueHandle source;
    {
        // The rights are checked when the file is opened, so the handle stays usable after this
        // block ends. The block must end before the folder is made, as that needs the service's
        // own rights.
        const Impersonation caller(rights);
        if (!caller.active()) return std::nullopt;
        source.reset(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (source.get() == INVALID_HANDLE_VALUE) source.release();
    }
    // Pipes, consoles and other devices can be opened by path too; only a disk file goes on.
    if (!source.valid() || ::GetFileType(source.get()) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(source.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    // The size comes in two 32-bit halves: high 1 and low 0 mean 4294967296 bytes.
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > kMaxProgramFileBytes) return std::nullopt;

    auto folder = privateFolder();
    if (!folder) return std::nullopt;
    const auto slash = wide.find_last_of(L"\\/");
    // From C:\tools\engine.exe this keeps engine.exe. A path that ends in a separator leaves an
    // empty name, replaced by program.exe below.
    const std::wstring name = slash == std::wstring::npos ? wide : wide.substr(slash + 1);
    ScratchEntry copy(*folder, *folder + L"\\" + (name.empty() ? std::wstring(L"program.exe") : name));
    {
        // Opened without any sharing, so this handle has to be closed by the end of the block or
        // the reopening below would fail. CREATE_NEW refuses a file that already exists.
        UniqueHandle target(
            ::CreateFileW(copy.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (target.get() == INVALID_HANDLE_VALUE) {
            target.release();
            return std::nullopt;
        }
        if (!copyWhole(source.get(), target.get())) return std::nullopt;
    }
    // Read sharing only: while this handle is open nobody can write, rename or
    // delete the copy, and the process is created from it.
    UniqueHandle held(::CreateFileW(copy.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (held.get() == INVALID_HANDLE_VALUE) {
        held.release();
        return std::nullopt;
    }
    return ProgramFile(std::move(copy), std::move(held));
}

// Gives 64 lower-case hex digits, or an empty string when any step fails, so callers must treat
// empty as no digest.
std::string ProgramFile::sha256Hex() const {
    AlgorithmCloser algorithm;
    // Declared after the provider and therefore destroyed before it, so the hash is gone when its
    // provider closes.
    HashCloser hash;
    if (::BCryptOpenAlgorithmProvider(&algorithm.h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
    if (::BCryptCreateHash(algorithm.h, &hash.h, nullptr, 0, nullptr, 0, 0) != 0) return {};
    // The read position belongs to the handle and is left at the end by each full pass; going back
    // to 0 lets a later call hash the whole file again.
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(_file.get(), start, nullptr, FILE_BEGIN)) return {};
    std::vector<unsigned char> piece(kDigestPieceBytes);
    std::uint64_t done = 0;
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(_file.get(), piece.data(), static_cast<DWORD>(piece.size()), &n, nullptr)) return {};
        if (n == 0) break;
        done += n;
        if (done > kMaxProgramFileBytes) return {};
        if (::BCryptHashData(hash.h, piece.data(), n, 0) != 0) return {};
    }
    std::array<unsigned char, 32> digest{};
    if (::BCryptFinishHash(hash.h, digest.data(), static_cast<ULONG>(digest.size()), 0) != 0) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : digest) {
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 0xF]);
    }
    return hex;
}

}  // namespace pelko::helper
