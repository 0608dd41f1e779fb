#pragma once

// A family of state cells, one per key, each made on first use with the
// family's first value. A cell lives as long as its family, so watchers and
// bindings on it stay valid.

#include "providers/state_cell.h"

#include <map>
#include <memory>

template <class Key, class T>
class KeyedCells {
public:
    explicit KeyedCells(T initial = T{}) : _initial(std::move(initial)) {}
    KeyedCells(const KeyedCells &) = delete;
    KeyedCells &operator=(const KeyedCells &) = delete;

    StateCell<T> &operator()(const Key &key) {
        auto it = _cells.find(key);
        if (it == _cells.end()) it = _cells.emplace(key, std::make_unique<StateCell<T>>(_initial)).first;
        return *it->second;
    }
    [[nodiscard]] bool contains(const Key &key) const { return _cells.count(key) != 0; }

private:
    T _initial;
    std::map<Key, std::unique_ptr<StateCell<T>>> _cells;
};
