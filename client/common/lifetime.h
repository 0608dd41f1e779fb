#pragma once

// Whether the owner of some work is still there when the work comes back to
// it: after a co_await, in a queued or timed callback, in a hook handed out.
// The owner holds a Lifetime as its last member, so that it ends before the
// members such work would touch; the work takes a token before it waits and
// returns at once when the token says the owner has ended:
//
//     const Lifetime::Token life = _lifetime.token();
//     const Answer answer = co_await ask();
//     if (life.ended()) co_return;
//
// One shape for every owner, QObject or not (a QPointer to `this` clears only
// in ~QObject, after the derived members are gone).

#include <memory>

class Lifetime final {
public:
    class Token {
    public:
        Token() = default;  // an owner that has already ended
        [[nodiscard]] bool ended() const { return _owner.expired(); }

    private:
        friend class Lifetime;
        explicit Token(std::weak_ptr<const char> owner) : _owner(std::move(owner)) {}
        std::weak_ptr<const char> _owner;
    };

    Lifetime() = default;
    // A copy belongs to another owner: it does not share the tokens of this one.
    Lifetime(const Lifetime &) : Lifetime() {}
    Lifetime &operator=(const Lifetime &) { return *this; }
    ~Lifetime() = default;

    [[nodiscard]] Token token() const { return Token(_owner); }
    // Ends the owner early: every token reports it ended from now on. For a
    // destructor that must stop its work before it tears down the members
    // declared after the Lifetime, or an owner that is done while it exists.
    void end() { _owner.reset(); }
    [[nodiscard]] bool ended() const { return _owner == nullptr; }

private:
    std::shared_ptr<const char> _owner = std::make_shared<const char>('\0');
};
