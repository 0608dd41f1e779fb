#pragma once

// Large values freed in a worker rather than by whichever thread drops them
// last: a value of thousands of records costs the UI thread milliseconds to
// free, and it is often the UI thread that replaces it.

#include "common/task/worker.h"

#include <QThreadPool>

#include <memory>
#include <utility>

namespace pelko::task {

// Drops `value` in a worker: where this is its last reference, its many small
// blocks are freed there, not on the calling thread.
template <class T>
void releaseInWorker(std::shared_ptr<T> value) {
    if (!value) return;
    QThreadPool::globalInstance()->start(workerJob([value = std::move(value)]() mutable { value.reset(); }));
}

// `value` shared, and freed in a worker once its last owner lets go of it,
// whichever thread that owner is on.
template <class T>
std::shared_ptr<const T> shareFreedInWorker(T value) {
    auto owned = std::make_shared<const T>(std::move(value));
    return std::shared_ptr<const T>(owned.get(), [owned](const T *) mutable { releaseInWorker(std::move(owned)); });
}

}  // namespace pelko::task
