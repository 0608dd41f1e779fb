/*
 * Casts between the stored mode and the number the views compare, refusing numbers that name no
 * mode.
 */
#include "views/dashboard/hints/outbound_mode.h"

namespace OutboundMode {

// The casts below need equal numbering, so reordering either enum stops the build here.
static_assert(int(Mode::rule) == Rule && int(Mode::global) == Global && int(Mode::direct) == Direct);

Value of(Mode mode) { return Value(int(mode)); }

std::optional<Mode> modeOf(int value) {
    if (value < Rule || value > Direct) return std::nullopt;
    return Mode(value);
}

}  // namespace OutboundMode

#include "moc_outbound_mode.cpp"
