#pragma once

// The native side of the platform channel "window_ext": the window shell's
// own notices to the client, as method calls without arguments
// ("shouldTerminate", "taskbarCreated"). The client sends nothing back.

#include <QString>

#include <functional>

class WindowExtChannel {
public:
    virtual ~WindowExtChannel() = default;
    // One handler; a later call replaces it, an empty one removes it.
    virtual void setMethodCallHandler(std::function<void(const QString &method)> handler) = 0;
};
