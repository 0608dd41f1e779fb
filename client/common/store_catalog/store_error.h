#pragma once

// Why a store answer could not be used: the server said no (state), or what
// it sent is not what the store reads (format). The message is shown as is.

#include <QString>

struct StoreError {
    enum class Kind { state, format };
    Kind kind = Kind::format;
    QString message;
    friend bool operator==(const StoreError &, const StoreError &) = default;
};
