#pragma once

#include "data/models/rule.h"
#include "data/repositories/library_repository.h"
#include "data/services/database_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmarsh {

// The current user's common folders, newest first, kept in memory for the editors and the tool
// service and stored through the database service.
class RecentPathsService {
public:
    static constexpr int kMaxPaths = 10;

    // The service the composition root built.
    static RecentPathsService &instance();
    // The composition root builds it over its database; tests over their own.
    explicit RecentPathsService(DatabaseService &database) : database_(database) {}

    // Reloads the current user's folders (there is no loaded flag).
    void ensureLoaded();
    // Adds the folder at the front; a folder already listed moves to the front (keeping its
    // record, which takes cloudId when one is given). Folders beyond the newest 10 are removed.
    void addPath(const QString &path, const std::optional<QString> &cloudId = std::nullopt);
    // Removes every entry of the folder.
    void removePath(const QString &path);

    // The current user's common-folder records, newest first.
    QList<Rule> records;
    // For each record, the first of its sourceDirs ("" when it has none).
    QStringList paths;

private:
    LibraryRepository library();

    DatabaseService &database_;
};

} // namespace quillmarsh
