#pragma once

#include <QString>

namespace quillmarsh::cli_action_folders {

// The folders an action names, made absolute against the caller's working folder: the
// destination of a move, a copy, an unzip into a chosen folder, a folder creation and a clean-up
// of empty folders, and the "basePath" of a folder creation. Everything else (a rename
// template, a sub-path, a folder name) goes as typed, and so does a text that is no action.

// The short form "type:folder" of --action.
QString inShortForm(const QString &text);
// The JSON list of --actions-json; re-written only when a folder changed.
QString inJsonList(const QString &text);

} // namespace quillmarsh::cli_action_folders
