#pragma once

// Deleting files through the engine, limited to the client's own data: only
// paths that lie inside the home's profiles, providers and scripts folders and
// reach there without passing a symbolic link. Anything else is refused here
// and never sent to the engine.

#include <QCoroTask>
#include <QString>

#include <optional>

class AppController;

namespace EngineFileDelete {

// The refusal, or none when `path` may be deleted.
[[nodiscard]] std::optional<QString> refusal(const QString &path);

// The engine's reply text (empty on success), or the refusal text when the
// path is not ours to delete.
QCoro::Task<QString> deleteFile(AppController &c, QString path);

}  // namespace EngineFileDelete
