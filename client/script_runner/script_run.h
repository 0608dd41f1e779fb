#pragma once

// One profile script over one configuration, in a fresh engine: the script is
// evaluated on its own, then its function `main` is called with the
// configuration, which reaches it as data (JSON.parse of its text), never as
// program text. The script sees only the language's own objects.

#include <QByteArray>
#include <QString>

#include <variant>

struct ScriptFailure {
    QString message;
};

// The JSON text of the object `main` returned, or why there is none.
std::variant<QByteArray, ScriptFailure> runProfileScript(const QString &script, const QByteArray &configText);
