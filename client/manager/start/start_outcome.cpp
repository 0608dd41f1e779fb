/*
 * Ranks an outcome by its place in the declaration to tell failures apart, and formats stage
 * reports for the log.
 */
#include "manager/start/start_outcome.h"

using namespace Qt::StringLiterals;

bool StartOutcomeX::isFailure(StartOutcome outcome) {
    return pelko::enumIndex(outcome) >= pelko::enumIndex(StartOutcome::failedCore);
}

QString StartStageEvent::toString() const {
    return pelko::enumName(stage) + u": "_s + detail + u" [+"_s + QString::number(deltaMs) + u"ms, total "_s +
           QString::number(elapsedMs) + u"ms]"_s;
}
