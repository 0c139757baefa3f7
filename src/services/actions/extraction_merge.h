#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmarsh::extraction_merge {

// Something at the path, a dangling link included; and a folder that is not a link.
bool entryExists(const QString &path);
bool isRealFolder(const QString &path);
// The nearest missing ancestor of path (path itself included), or empty when path exists: the
// first folder a step that creates path makes.
QString firstMissingAncestor(const QString &path);
// Removes the folders an extraction into folder made on its way (createdBase, the first of them,
// and those below it up to folder's parent), each only while empty, deepest first.
void removeCreatedParents(const QString &folder, const QString &createdBase);

// One entry of the unpacked tree that merging it into an existing folder moves, top-most: one
// the folder lacks, or (with overwriting) a file that replaces the folder's own file.
struct Step {
    QString relative;
    bool replaces = false;

    friend bool operator==(const Step &, const Step &) = default;
};

// What a merge will do, decided before it changes anything.
struct Plan {
    QList<Step> steps;
    // The folder's own entries that stay because overwriting is not allowed (or the entry is a folder).
    int keptExisting = 0;
};

// A file of the folder that the merge replaced, now in the trash.
struct Replaced {
    QString relative;
    QString inTrash;
};

// What applying a plan did.
struct Applied {
    // The relative paths this run put into the folder (top-most only), for undo.
    QStringList created;
    QList<Replaced> replaced;
    // Planned steps that found their place taken meanwhile, or whose file the trash refused.
    int keptExisting = 0;
};

// Reads both trees and decides every step; a file already in the folder is kept unless
// overwriting is allowed. Changes nothing.
Plan plan(const QString &staging, const QString &folder, bool allowOverwrite);

// Moves the planned entries from the staging folder into the folder; a file it replaces goes to
// the trash first, never for good. On an error what it did so far is taken back and the error
// passes on.
Applied apply(const Plan &plan, const QString &staging, const QString &folder);

// Takes back what the steps moved, whether the run finished them or was cut short: an entry no
// longer in the staging folder goes back there, and a file it replaced comes back from the trash
// (where it went at `since` or later). Answers the replaced files it could not put back, as text.
QStringList rollBack(const QList<Step> &steps, const QString &staging, const QString &folder,
                     const QDateTime &since);

// The undo data of an extraction's record: whether the folder was there, and if so what the run
// put in and what it replaced.
QString undoMeta(bool folderExisted, const Applied &applied);

// The steps as the intent of a merge stores them, and read back; unreadable text gives nothing.
QString stepsToText(const QList<Step> &steps);
std::optional<QList<Step>> stepsFromText(const QString &text);

// The record of a finished merge as its intent keeps it until the record is stored.
struct Outcome {
    QString undoMeta;
    std::optional<QString> message;
};
QString outcomeToText(const Outcome &outcome);
std::optional<Outcome> outcomeFromText(const QString &text);

} // namespace quillmarsh::extraction_merge
