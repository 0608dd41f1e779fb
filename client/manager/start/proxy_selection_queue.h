#pragma once

// Every change of a proxy selection in the application (a user's choice, the
// global-mode sync, a pin) runs as one task of the controller's one queue, so
// selection changes never interleave. A task that fails passes its error to
// its own caller and never holds up the next.

#include "common/serial_chain.h"

class ProxySelectionQueue final : public SerialChain {};
