/*
 * Renders the report of a profile apply as one line of text, adding the sync status and the error
 * only when present.
 */
#include "manager/profile_apply.h"

using namespace Qt::StringLiterals;

QString ProfileApplyResult::toString() const {
    QString out = u"ProfileApplyResult("_s + pelko::enumName(stage) + u", ok="_s + (ok ? u"true"_s : u"false"_s) +
                  u", groups="_s + QString::number(groups);
    if (globalSync) out += u", sync="_s + pelko::enumName(*globalSync);
    if (!error.isEmpty()) out += u", error=\""_s + error + u'"';
    return out + u')';
}
