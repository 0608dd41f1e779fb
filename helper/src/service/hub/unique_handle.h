/*
 * Gives a POSIX descriptor or a Windows handle a single owner that closes it on destruction.
 * Moving passes the handle on and leaves the source holding kNoHandle, so two objects do not close
 * the same one.
 */
#pragma once

#include <utility>

namespace pelko::helper {

#ifdef _WIN32
using NativeHandle = void *;  // HANDLE
inline constexpr NativeHandle kNoHandle = nullptr;
#else
using NativeHandle = int;  // file descriptor
// Zero is a valid descriptor, so the empty mark has to be negative.
inline constexpr NativeHandle kNoHandle = -1;
#endif

void closeNativeHandle(NativeHandle handle);

// Owns one file descriptor or Windows handle.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(NativeHandle h) : _h(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle &&o) noexcept : _h(std::exchange(o._h, kNoHandle)) {}
    UniqueHandle &operator=(UniqueHandle &&o) noexcept {
        // Without this test a self-move would close the handle and lose it.
        if (this != &o) {
            reset();
            _h = std::exchange(o._h, kNoHandle);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;

    [[nodiscard]] NativeHandle get() const { return _h; }
    [[nodiscard]] bool valid() const { return _h != kNoHandle; }
    // The caller takes over the duty to close the handle.
    NativeHandle release() { return std::exchange(_h, kNoHandle); }
    void reset(NativeHandle h = kNoHandle) {
        if (_h != kNoHandle) closeNativeHandle(_h);
        _h = h;
    }

private:
    NativeHandle _h = kNoHandle;
};

}  // namespace pelko::helper
