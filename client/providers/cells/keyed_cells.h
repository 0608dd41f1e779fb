#pragma once

// Families of cells: one member per key, made by the family's factory on first
// use. Two uses with equal keys reach the same member.
//
// Lifetime:
// - a long-lived member stays until the family ends;
// - a disposable member stays while something watches it (a Watch handle, held
//   by a view, a listener or another cell computed from it). At the end of the
//   event-loop turn in which its last watcher let go, or in which it was only
//   read, it is dropped, unless it is watched again in that turn; a later use
//   makes it afresh (a value cell from its initial value, a derived cell by
//   computing it again).

#include "common/record.h"
#include "providers/cells/state_cell.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

enum class CellLife { longLived, disposable };

// Keeps a family member alive and counts as one watcher while any copy of it
// exists.
template <class Member>
using Watch = std::shared_ptr<Member>;

template <class Key, class Member>
class CellFamily {
public:
    using Factory = std::function<std::unique_ptr<Member>(const Key &)>;

    CellFamily(CellLife life, Factory factory) : _state(std::make_shared<State>()) {
        _state->life = life;
        _state->factory = std::move(factory);
    }
    CellFamily(const CellFamily &) = delete;
    CellFamily &operator=(const CellFamily &) = delete;
    ~CellFamily() {
        // Members may hold watches on members of this family: take them out
        // of the map before they go.
        auto slots = std::move(_state->slots);
        _state->slots.clear();
    }

    // The member, made when missing; watching nothing. Valid until the end of
    // the current event-loop turn for a disposable member nobody watches.
    Member &operator()(const Key &key) {
        Slot &slot = find(key);
        if (slot.watchers == 0) queueSweep(_state);
        return *slot.member;
    }

    [[nodiscard]] Watch<Member> watch(const Key &key) {
        Slot &slot = find(key);
        ++slot.watchers;
        auto token = std::make_shared<Token>(slot.member, _state, key);
        Member *raw = slot.member.get();
        return Watch<Member>(std::move(token), raw);
    }

    [[nodiscard]] bool contains(const Key &key) const { return _state->slots.count(key) != 0; }
    [[nodiscard]] int watchers(const Key &key) const {
        const auto it = _state->slots.find(key);
        return it == _state->slots.end() ? 0 : it->second.watchers;
    }
    [[nodiscard]] std::size_t size() const { return _state->slots.size(); }
    [[nodiscard]] CellLife life() const { return _state->life; }

private:
    struct Hash {
        std::size_t operator()(const Key &key) const { return pelko::record::hashOf(key, 0); }
    };
    struct Slot {
        std::shared_ptr<Member> member;
        int watchers = 0;
    };
    struct State {
        CellLife life = CellLife::longLived;
        Factory factory;
        std::unordered_map<Key, Slot, Hash> slots;
        bool sweepQueued = false;
    };
    struct Token {
        Token(std::shared_ptr<Member> m, std::weak_ptr<State> s, Key k)
            : member(std::move(m)), state(std::move(s)), key(std::move(k)) {}
        Token(const Token &) = delete;
        Token &operator=(const Token &) = delete;
        std::shared_ptr<Member> member;
        std::weak_ptr<State> state;
        Key key;
        ~Token() {
            const auto s = state.lock();
            if (!s) return;
            const auto it = s->slots.find(key);
            if (it == s->slots.end() || it->second.member != member) return;
            if (--it->second.watchers == 0) queueSweep(s);
        }
    };

    Slot &find(const Key &key) {
        auto it = _state->slots.find(key);
        if (it == _state->slots.end()) {
            Slot slot;
            slot.member = std::shared_ptr<Member>(_state->factory(key));
            it = _state->slots.emplace(key, std::move(slot)).first;
        }
        return it->second;
    }

    static void queueSweep(const std::shared_ptr<State> &s) {
        if (s->life != CellLife::disposable || s->sweepQueued) return;
        QCoreApplication *app = QCoreApplication::instance();
        if (app == nullptr) return;  // no event loop: members stay until the family ends
        s->sweepQueued = true;
        std::weak_ptr<State> weak = s;
        QMetaObject::invokeMethod(
            app,
            [weak] {
                const auto state = weak.lock();
                if (!state) return;
                state->sweepQueued = false;
                // Dropped members may let go of members of this same family.
                std::vector<std::shared_ptr<Member>> dropped;
                for (auto it = state->slots.begin(); it != state->slots.end();) {
                    if (it->second.watchers == 0) {
                        dropped.push_back(std::move(it->second.member));
                        it = state->slots.erase(it);
                    } else {
                        ++it;
                    }
                }
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> _state;
};

// A family of value cells that all start from one initial value.
template <class Key, class T>
class KeyedCells : public CellFamily<Key, StateCell<T>> {
public:
    explicit KeyedCells(T initial = T{}, CellLife life = CellLife::longLived)
        : CellFamily<Key, StateCell<T>>(life,
                                        [initial](const Key &) { return std::make_unique<StateCell<T>>(initial); }) {}
};
