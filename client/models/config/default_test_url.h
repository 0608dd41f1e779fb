#pragma once

// Where the built-in delay-test address (defaultTestUrl, a build setting) may
// come from instead: a non-production build takes the text of the key
// "defaultTestUrl" of the run-time override file named by
// PELKO_NETWORK_OVERRIDES.

#include <QByteArray>
#include <QString>

#include <optional>

// That key's text in an override document; none when the document is no JSON
// object or the key is missing or holds anything but a text.
[[nodiscard]] std::optional<QString> defaultTestUrlIn(const QByteArray &overrides);
