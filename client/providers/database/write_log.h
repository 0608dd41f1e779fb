#pragma once

// The state cells over the database write without waiting; a write that fails
// is only logged, and the next emission of the watched query puts the cell
// back in line with the table.

#include "common/common_print.h"
#include "common/result.h"

#include <QFuture>
#include <QString>

namespace DbCellLog {
void failed(const QString &what, const QString &message);

template <class T>
void watch(QFuture<Result<T>> write, QString what) {
    write.then([what = std::move(what)](const Result<T> &r) {
        if (r.isError()) failed(what, r.message);
    });
}
}  // namespace DbCellLog
