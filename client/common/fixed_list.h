#pragma once

#include <QList>

#include <memory>

// A list that keeps at most its last `maxLength` items (0: no cap), as a
// window over a storage that only grows at its end. Copies are snapshots that
// share the storage: a ring that goes on from the newest one appends in place,
// so publishing "a new ring with one more item" costs one item, not a copy of
// the thousand before it; what a snapshot showed never changes under it. A
// ring that is not the newest over its storage (another went on from the
// same items first) takes a storage of its own before it adds. Once the
// storage holds twice the window, the window moves to a fresh storage: one
// item copied per item added, whatever the cap. One thread only.
template <class T>
class FixedList {
public:
    explicit FixedList(qsizetype maxLength, QList<T> list = {})
        : _maxLength(maxLength), _items(std::make_shared<QList<T>>(std::move(list))), _end(_items->size()) {
        dropOverflow();
    }

    void add(T item) {
        const bool newest = _end == _items->size();
        const bool spent = _maxLength != 0 && _items->size() >= 2 * _maxLength;
        if (!newest || spent) moveToOwnStorage();
        _items->push_back(std::move(item));
        ++_end;
        dropOverflow();
    }
    void clear() {
        _items = std::make_shared<QList<T>>();
        _begin = _end = 0;
    }
    // A copy of the items, oldest first.
    [[nodiscard]] QList<T> list() const {
        if (_begin == 0 && _end == _items->size()) return *_items;
        return QList<T>(_items->cbegin() + _begin, _items->cbegin() + _end);
    }
    [[nodiscard]] const T &operator[](qsizetype i) const { return _items->at(_begin + i); }
    [[nodiscard]] qsizetype size() const { return _end - _begin; }
    [[nodiscard]] qsizetype maxLength() const { return _maxLength; }
    [[nodiscard]] FixedList copyWith() const { return FixedList(*this); }
    // Identity, not content: whether both are windows over one storage.
    [[nodiscard]] bool sharesStorageWith(const FixedList &other) const { return _items == other._items; }

private:
    void dropOverflow() {
        if (_maxLength != 0 && _end - _begin > _maxLength) _begin = _end - _maxLength;
    }
    void moveToOwnStorage() {
        auto own = std::make_shared<QList<T>>();
        own->reserve(_maxLength != 0 ? 2 * _maxLength : size() + 1);
        for (qsizetype i = _begin; i < _end; ++i) own->push_back(_items->at(i));
        _items = std::move(own);
        _end = _items->size();
        _begin = 0;
    }

    qsizetype _maxLength;
    std::shared_ptr<QList<T>> _items;
    qsizetype _begin = 0;
    qsizetype _end = 0;
};
