#pragma once

// The activation links handed to the client: URIs of the schemes it is
// registered for, whether they came with its own start or were forwarded by
// a second start while it runs.

#include <QString>

#include <functional>
#include <memory>

class AppLinks {
public:
    virtual ~AppLinks() = default;
    // Calls `onLink` with each URI on the UI thread for as long as the returned
    // handle lives. Links that came while nobody listened are handed to the
    // next subscriber first, in order.
    [[nodiscard]] virtual std::shared_ptr<void> subscribe(std::function<void(const QString &uri)> onLink) = 0;
};
