#pragma once

#include "common/record.h"
#include "common/result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One user script of the profile overrides; its text lives in a file of its own.
struct Script {
    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;

#define SCRIPT_FIELDS(F) F(id, "id", Optional) F(label, "label", Optional) F(lastUpdateTime, "lastUpdateTime", Optional)
    PELKO_RECORD(Script, SCRIPT_FIELDS)
    PELKO_RECORD_TO_JSON(Script, SCRIPT_FIELDS)
#undef SCRIPT_FIELDS
};

namespace ScriptExt {
// home/scripts/<id>.js
QString path(const Script &script);
// The whole text of the file; none when the file does not exist; an error
// when it exists and cannot be read.
Result<std::optional<QString>> content(const Script &script);
}  // namespace ScriptExt

namespace ScriptsExt {
std::optional<Script> get(const QList<Script> &scripts, std::optional<qint64> id);
}  // namespace ScriptsExt
