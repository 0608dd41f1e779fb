#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <vector>

#include "service/hub/hub_settings.h"
#include "service/hub/program_file.h"
#include "service/hub/wide_text.h"

namespace pelko::helper {
namespace {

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

}  // namespace

std::optional<ProgramFile> ProgramFile::open(const std::string &path) {
    const std::wstring wide = toWide(path);
    if (wide.empty()) return std::nullopt;
    // Read sharing only: while this handle is open nobody can write, rename or
    // delete the file, so the process is created from the bytes we hashed.
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    UniqueHandle handle(file);
    if (::GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > kMaxProgramFileBytes)
        return std::nullopt;
    return ProgramFile(std::move(handle));
}

std::string ProgramFile::sha256Hex() const {
    AlgorithmCloser algorithm;
    HashCloser hash;
    if (::BCryptOpenAlgorithmProvider(&algorithm.h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
    if (::BCryptCreateHash(algorithm.h, &hash.h, nullptr, 0, nullptr, 0, 0) != 0) return {};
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
