#pragma once

#include <QString>

#include <optional>

// The number of proxies an engine YAML text lists, found by a line scan that
// needs no YAML parser: the top-level "proxies:" key, then either a flow list
// on that line or the block list below it. None when the text does not say.
[[nodiscard]] std::optional<int> countClashProxies(const QString &text);
