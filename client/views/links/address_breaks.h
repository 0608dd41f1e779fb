#pragma once

// An address set into running text so that it breaks as an address does. A
// line breaker sees the marks of an address as words' ends and broke right
// after "https://"; here an address that fits a line stays whole (the text
// moves it to a line of its own), and a longer one breaks only after a
// slash of its path or before the marks that open its query, its parameters
// and its fragment. Invisible joiners and spaces carry the choice, so what
// the text holds still reads as the address.

#include <QString>

enum class AddressFit {
    line,    // the address fits on one line
    longer,  // it needs more than one
};

[[nodiscard]] QString addressForWrapping(const QString &url, AddressFit fit);
