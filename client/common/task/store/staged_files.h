#pragma once

// The files a restore puts into the home, staged in the restore folder until
// the rows that name them are committed. Placing moves each target's present
// file aside (into the same folder) and the staged one into its place, so the
// old files can come back as long as the rows are not committed; the folder,
// and with it whatever was kept aside, goes when the last holder lets go.

#include "common/result.h"

#include <QList>
#include <QString>

class StagedFiles {
public:
    // `workDir` is the restore folder: staged files lie below it, the old
    // files are kept in it, and it is removed when this object ends.
    explicit StagedFiles(QString workDir);
    ~StagedFiles();
    StagedFiles(const StagedFiles &) = delete;
    StagedFiles &operator=(const StagedFiles &) = delete;

    // `staged` (below the work folder) is to become `target`.
    void add(QString staged, QString target);
    [[nodiscard]] const QString &workDir() const { return _workDir; }

    // Moves every staged file into place. A target that is not a plain file
    // (a folder, say) or a move that fails puts everything back as it was and
    // fails; nothing is half-placed.
    Result<void> place();
    // Undoes place(): the placed files go, the old ones return.
    Result<void> putBack();

private:
    struct Move {
        QString staged;
        QString target;
    };
    struct Placed {
        QString target;
        QString kept;  // empty: the target had no file
    };
    QString _workDir;
    QList<Move> _moves;
    QList<Placed> _placed;
    QStringList _madeFolders;
};
