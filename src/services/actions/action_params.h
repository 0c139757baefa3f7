#pragma once

#include "data/models/action_item.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

// The decoded parameter object of one step (`ActionItem.params`); absent when the step has
// none or its text cannot be read, which every step treats as an empty object.
using ActionParams = std::optional<nlohmann::json>;

// Decodes `ActionItem.params`: a JSON object, or absent (empty text, not JSON, or not an object;
// undecodable text also writes a debug line).
ActionParams decodeActionParams(const ActionItem &action);

// A value's text form: a JSON string as it is, anything else as compact JSON text.
QString valueText(const nlohmann::json &value);
// The trimmed text form, or absent for a missing/null value or a blank text.
std::optional<QString> stringOrNull(const nlohmann::json &value);
std::optional<QString> stringOrNull(const std::optional<QString> &value);
// The value under key, or null when the parameters are absent or lack it.
const nlohmann::json &paramValue(const ActionParams &params, const char *key);

// moveFile, copyFile: "subPath" (raw template, checked by resolveSubPathTarget) and "cleanEmpty".
struct MoveCopyParams {
    std::optional<QString> subPath;
    // Remove the emptied source folder after a move; never for a copy.
    bool cleanEmpty = false;

    static MoveCopyParams read(const ActionParams &params, bool isCopy);
};

// deleteFile: "mode" "permanent" deletes for good, anything else goes to the trash.
struct DeleteParams {
    bool permanent = false;

    static DeleteParams read(const ActionParams &params);
};

// createDir: used only when the step has no destination (see resolveCreateDirDestination).
struct CreateDirParams {
    std::optional<QString> basePath;
    std::optional<QString> folderName;

    static CreateDirParams read(const ActionParams &params);
};

// renameFile: "case" ("none", "lower", "upper"), "regex" and "regexReplace".
struct RenameParams {
    enum class Case { none, lower, upper };

    Case letterCase = Case::none;
    std::optional<QString> regex;
    QString regexReplace;

    static RenameParams read(const ActionParams &params);
};

// unzip: "targetMode" ("custom" uses the destination) and "postAction" ("delete" removes the archive).
struct UnzipParams {
    bool customTarget = false;
    bool deleteArchive = false;

    static UnzipParams read(const ActionParams &params);
};

// compress: "format" (always normalised to a known word) and "cleanup".
struct CompressParams {
    QString format;
    // The requested word, trimmed and lower-cased; absent when none was given.
    std::optional<QString> requestedFormat;
    bool cleanup = false;

    static CompressParams read(const ActionParams &params);
};

// modifyFileAttributes: "readOnly" and "hidden" hold "add", "remove" or "ignore".
struct AttributeParams {
    std::optional<QString> readOnly;
    std::optional<QString> hidden;

    // An attribute is asked for when its value is present and not "ignore".
    static bool isAsked(const std::optional<QString> &value);
    // Raises ActionError when a value is present but not a text.
    static AttributeParams read(const ActionParams &params);
};

} // namespace quillmarsh
