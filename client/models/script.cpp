/*
 * Locates a script's file by its id, reads its text, and finds a script in a list by id.
 */
#include "models/script.h"

#include "common/app_path.h"

#include <QFile>

namespace ScriptExt {

QString path(const Script &script) { return AppPath::instance().getScriptPath(QString::number(script.id)); }

Result<std::optional<QString>> content(const Script &script) {
    QFile file(path(script));
    // Checked before opening, because open() would turn a missing file into an error. An empty
    // file is different: it succeeds with an empty text.
    if (!file.exists()) return Result<std::optional<QString>>::success(std::nullopt);
    if (!file.open(QIODevice::ReadOnly)) return Result<std::optional<QString>>::error(file.errorString());
    return Result<std::optional<QString>>::success(QString::fromUtf8(file.readAll()));
}

}  // namespace ScriptExt

namespace ScriptsExt {
std::optional<Script> get(const QList<Script> &scripts, std::optional<qint64> id) {
    if (!id) return std::nullopt;
    for (const Script &s : scripts)
        if (s.id == *id) return s;
    return std::nullopt;
}
}  // namespace ScriptsExt
