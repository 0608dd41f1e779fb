#pragma once

#include <functional>
#include <map>
#include <memory>

// Lets one party stop work that another started. Cancelling is final: a token
// stays cancelled, and a callback registered afterwards runs at once. Callbacks
// run synchronously inside cancel(), on the cancelling thread.
class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken &) = delete;
    CancelToken &operator=(const CancelToken &) = delete;

    [[nodiscard]] static std::shared_ptr<CancelToken> create() { return std::make_shared<CancelToken>(); }

    void cancel();
    [[nodiscard]] bool isCancelled() const { return _cancelled; }

    // Returns an id for removeCallback(); 0 when the callback already ran.
    int onCancel(std::function<void()> callback);
    void removeCallback(int id);

private:
    bool _cancelled = false;
    int _nextId = 1;
    std::map<int, std::function<void()>> _callbacks;
};
