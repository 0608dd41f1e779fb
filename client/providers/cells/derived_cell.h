#pragma once

// A derived cell made on demand: its value is a binding over other cells, and
// it keeps what it reads alive for as long as it exists. Made as a member of a
// cell family (one per key) or as a lazy cell (a family of one).

#include "providers/cells/keyed_cells.h"
#include "providers/cells/state_cell.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class Derived {
public:
    Derived() = default;
    Derived(const Derived &) = delete;
    Derived &operator=(const Derived &) = delete;

    [[nodiscard]] T value() const { return cell.value(); }

    // Holds a watch on an input for the life of this cell.
    template <class M>
    M &keep(Watch<M> input) {
        M &ref = *input;
        _held.push_back(std::move(input));
        return ref;
    }
    // A narrowed watch: an intermediate cell holding fn's result, which passes
    // a change on only when that result changes.
    template <class U, class Fn>
    StateCell<U> &narrow(Fn fn) {
        auto step = std::make_shared<StateCell<U>>();
        step->bindTo(std::move(fn));
        StateCell<U> &ref = *step;
        _held.push_back(std::move(step));
        return ref;
    }
    // Sets the computation; counts every run.
    template <class Fn>
    void compute(Fn fn) {
        cell.bindTo([this, fn = std::move(fn)] {
            ++_evaluations;
            return fn();
        });
    }
    // How often the value was computed: a recomputation that reaches no new
    // value stops here, so watchers of this cell are not recomputed.
    [[nodiscard]] quint64 evaluations() const { return _evaluations; }

private:
    // Declared before the cell: the binding goes first, then what it reads.
    std::vector<std::shared_ptr<void>> _held;
    quint64 _evaluations = 0;

public:
    StateCell<T> cell;
};

// A cell made at its first use; a disposable one is dropped at the end of the
// turn in which nothing watches it any more (see CellFamily).
template <class M>
class LazyCell {
public:
    using Factory = std::function<std::unique_ptr<M>()>;

    LazyCell(CellLife life, Factory factory)
        : _family(life, [factory = std::move(factory)](const int &) { return factory(); }) {}

    M &read() { return _family(0); }
    [[nodiscard]] Watch<M> watch() { return _family.watch(0); }
    [[nodiscard]] bool exists() const { return _family.contains(0); }
    [[nodiscard]] int watchers() const { return _family.watchers(0); }

private:
    CellFamily<int, M> _family;
};
