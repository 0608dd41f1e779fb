/*
 * Builds the shared state, giving the start gate a prefixed log line.
 */
#include "controller/controller_shared.h"

#include "common/common_print.h"

using namespace Qt::StringLiterals;

ControllerShared::ControllerShared()
    : startGate([](const QString &line) { CommonPrint::instance().log(u"[safe-start] "_s + line); }) {}
