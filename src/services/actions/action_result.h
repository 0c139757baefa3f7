#pragma once

#include <QString>

#include <optional>

namespace quillmarsh {

// The outcome of one step inside a chain.
struct ActionResult {
    bool success = false;
    // Where the file is after the step; absent when it no longer exists.
    std::optional<QString> resultPath;
    // Stop the chain after this step.
    bool shortCircuit = false;

    // A step that returned normally, leaving the file at path (or nowhere).
    static ActionResult done(std::optional<QString> path) { return {true, std::move(path), false}; }
};

// Where a chain left the file, and whether the loop fuse stopped it before its first step, so
// that nothing ran and nothing was recorded; or whether no file was there when its first step
// came, so that nothing ran either.
struct ChainOutcome {
    QString path;
    bool stoppedByLoopFuse = false;
    bool foundNoFile = false;
};

// The outcome of one undo.
struct UndoResult {
    bool success = false;
    QString resultMessage;
    // Where the file is again after an undo that put a file back.
    std::optional<QString> restoredPath;

    static UndoResult succeeded(QString message, std::optional<QString> restored = std::nullopt) {
        return {true, std::move(message), std::move(restored)};
    }
    static UndoResult failed(QString message) { return {false, std::move(message), std::nullopt}; }
};

} // namespace quillmarsh
