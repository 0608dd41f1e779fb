#pragma once

#include <QList>

#include <memory>

// A list that keeps at most its last `maxLength` items (0: no cap). Copies made
// with copyWith() share the storage, so a state cell can publish a "new" ring
// without copying 1,000 entries; add() through either object is seen by both.
template <class T>
class FixedList {
public:
    explicit FixedList(qsizetype maxLength, QList<T> list = {})
        : _maxLength(maxLength), _list(std::make_shared<QList<T>>(std::move(list))) {
        truncate();
    }

    void add(T item) {
        _list->push_back(std::move(item));
        truncate();
    }
    void clear() { _list->clear(); }
    // A copy of the items, oldest first.
    [[nodiscard]] QList<T> list() const { return *_list; }
    [[nodiscard]] const T &operator[](qsizetype i) const { return _list->at(i); }
    [[nodiscard]] qsizetype size() const { return _list->size(); }
    [[nodiscard]] qsizetype maxLength() const { return _maxLength; }
    [[nodiscard]] FixedList copyWith() const { return FixedList(*this); }
    // Identity, not content: two objects over one storage are the same ring.
    [[nodiscard]] bool sharesStorageWith(const FixedList &other) const { return _list == other._list; }

private:
    void truncate() {
        if (_maxLength != 0 && _list->size() > _maxLength) _list->remove(0, _list->size() - _maxLength);
    }
    qsizetype _maxLength;
    std::shared_ptr<QList<T>> _list;
};
