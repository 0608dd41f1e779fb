#pragma once

// A failure that ends the start: raised by the start-up steps (damaged
// settings, a database that cannot be read or restored) and caught by the
// entry point, which shows the start-up error screen instead of the root view.
// It never leaves the start-up code.

#include <QString>

#include <stdexcept>

class StartupError : public std::runtime_error {
public:
    explicit StartupError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
