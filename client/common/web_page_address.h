#pragma once

// Where an embedded web view's main frame may go. Its pages are a stranger's
// inside the program: a move to plain http would let anyone on the path read
// or replace what the user sees and types (a payment form, a chat), so only
// https is taken, and http only on this machine's loopback, where nothing is
// on the path (the stand-ins the tests serve pages from).

#include <QUrl>

[[nodiscard]] bool isWebPageAddress(const QUrl &url);
