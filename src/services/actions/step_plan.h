#pragma once

#include <QString>

#include <optional>

namespace quillmarsh {

// What a step does when a file already holds the path it would write.
enum class ConflictOutcome {
    // Nothing held the path.
    none,
    // The step leaves the file where it is.
    skip,
    // The file there goes to the trash and the step writes in its place.
    overwrite,
    // The first free "name(n).ext".
    numbered,
    // The next "name_V<n>.ext".
    versioned,
};

// The decisions one step takes before it touches a file: where it writes, what it does about a
// file already there, and where the chain goes on. The step groups work these out once
// (StepHandlerGroup::plan); the steps act on them when they run and previews show them.
struct StepPlan {
    // The path the step writes: the moved or copied file, the new name, the archive, the folder
    // it creates or extracts into. Absent when the step writes nothing.
    std::optional<QString> target;
    // Where the chain goes on after the step; absent when the file is gone.
    std::optional<QString> resultPath;
    ConflictOutcome conflict = ConflictOutcome::none;
    // The step leaves everything as it is (no destination, already in place, skipped conflict,
    // unchanged name).
    bool noChange = false;
    // A move or copy between volumes: the file is copied, and for a move the source removed.
    bool crossVolume = false;

    // A step that leaves the file where it is and writes nothing.
    static StepPlan stays(const QString &path) { return StepPlan{std::nullopt, path}; }
    // A step after which the file is gone.
    static StepPlan removes() { return StepPlan{}; }
};

} // namespace quillmarsh
