// The read-only and hidden attribute steps of MiscHandlerMixin and their undo.
#include "services/actions/misc_handler_mixin.h"

#include "core/bounded_json.h"
#include "core/error_text.h"
#include "platform/file_attributes.h"
#include "platform/path_rules.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "MiscHandlerMixin";

using Flag = McpExecutionConfirmations::Flag;

// One of the two attributes: how to read it, how to set it and how its switches are named.
struct Attribute {
    // Used as the JSON key when a step is logged and looked up again at undo, so changing it would
    // leave stored records without a match.
    const char *key;
    bool (*read)(const QString &);
    void (*write)(const QString &, bool);
    // The switches appear only in error texts; the change itself is made through write.
    const char *setSwitch;
    const char *clearSwitch;
    // The words the undo result shows for the state that was put back.
    const char *restoredOn;
    const char *restoredOff;
};

const Attribute kReadOnly{"readOnly",
                          &platform::FileAttributes::isReadOnly,
                          &platform::FileAttributes::setReadOnly,
                          "+R",
                          "-R",
                          "Read-only",
                          "Not read-only"};
const Attribute kHidden{"hidden",
                        &platform::FileAttributes::isHidden,
                        &platform::FileAttributes::setHidden,
                        "+H",
                        "-H",
                        "Hidden",
                        "Not hidden"};

// Sets the attribute and proves it took; raises "attrib <switch> failed: <why>" otherwise.
void apply(const Attribute &attribute, const QString &path, bool on) {
    // For kReadOnly with on = false this gives "attrib -R", so every error names the attribute and
    // the direction that failed.
    const QString label = QStringLiteral("attrib ") + (on ? attribute.setSwitch : attribute.clearSwitch);
    try {
        attribute.write(path, on);
    } catch (const std::exception &error) {
        throw ActionError(label + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
    }
    // write can return without an exception and still have had no effect, so the state is read
    // back before the step counts as done.
    if (attribute.read(path) != on) {
        throw ActionError(label + QStringLiteral(" failed: the attribute did not change - ") + path);
    }
}

// Logs a newly made record, so nothing the handler has already put into its own one reaches the
// failure entry. It does not rethrow; the handlers do that themselves to make the step fail.
void logFailure(const StepRequest &request, ActionType type, const char *what, const std::exception &error) {
    actionDebug(kTag,
                QString::fromLatin1(what) + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
    request.logFailed(request.record(type), errorText(error));
}

bool fileMissing(const QString &path) {
    // exists() follows symbolic links, so a link whose target is gone counts as missing.
    return !QFileInfo::exists(path);
}

} // namespace

// Asks for the confirmation before it looks at the file, then skips, or clears the flag and reads
// it back. Each way out after the confirmation writes one log entry, and success and skip both
// answer the unchanged path for the next step.
QCoro::Task<QString> MiscHandlerMixin::handleForceRemoveReadOnly(StepRequest request) {
    request.context.mcpConfirmations().require(Flag::allowDestructive,
                                               QStringLiteral("force remove readonly"));
    OperationLog record = request.record(ActionType::forceRemoveReadOnly);
    if (!platform::FileAttributes::isReadOnly(request.path)) {
        actionDebug(kTag,
                    QStringLiteral("forceRemoveReadOnly skipped: file is not readonly - ") + request.path);
        // The skipped step carries no undoMeta, so undoForceRemoveReadOnly refuses it and cannot
        // set a flag that was not there before.
        record.message = QStringLiteral("File is not readonly, no action needed");
        request.log(record);
        co_return request.path;
    }
    try {
        // The inner block only adds the "attrib -R failed" prefix. The outer one logs that error
        // as well as the one from the read-back, then passes it on.
        try {
            platform::FileAttributes::setReadOnly(request.path, false);
        } catch (const std::exception &error) {
            throw ActionError(QStringLiteral("attrib -R failed: ") + QString::fromUtf8(error.what()));
        }
        if (platform::FileAttributes::isReadOnly(request.path)) {
            throw ActionError(QStringLiteral("File is still readonly after removing readonly attribute"));
        }
    } catch (const std::exception &error) {
        logFailure(request, ActionType::forceRemoveReadOnly, "forceRemoveReadOnly", error);
        throw;
    }
    record.message = QStringLiteral("Readonly attribute removed");
    // Must keep this key and a JSON true: undoForceRemoveReadOnly accepts nothing else as proof of
    // the earlier state.
    record.undoMeta = QStringLiteral(R"({"wasReadOnly":true})");
    request.log(record);
    co_return request.path;
}

// Handles both attributes in one step and one log entry. For each one asked for, it notes the
// state found and writes only when that differs from the wanted one. With readOnly "add" on a
// writable file and hidden "remove" on a visible one, originalState holds false for both, changes
// holds only readOnly "added", and the message ends in "readOnly:added".
QCoro::Task<QString> MiscHandlerMixin::handleModifyFileAttributes(StepRequest request) {
    request.context.mcpConfirmations().require(Flag::allowDestructive,
                                               QStringLiteral("modify file attributes"));
    const AttributeParams params = AttributeParams::read(request.params);
    OperationLog record = request.record(ActionType::modifyFileAttributes);
    if (!AttributeParams::isAsked(params.readOnly) && !AttributeParams::isAsked(params.hidden)) {
        actionDebug(kTag,
                    QStringLiteral("modifyFileAttributes skipped: no attribute modification specified"));
        record.message = QStringLiteral("No attribute modification specified, skipped");
        request.log(record);
        co_return request.path;
    }
    // The ordered type keeps the keys in the order of insertion, readOnly before hidden.
    nlohmann::ordered_json originalState = nlohmann::ordered_json::object();
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    QStringList changed;
    try {
        for (const auto &[attribute, wanted] :
             {std::pair{&kReadOnly, params.readOnly}, std::pair{&kHidden, params.hidden}}) {
            if (!AttributeParams::isAsked(wanted)) {
                continue;
            }
            const bool state = attribute->read(request.path);
            // Stored before any write and even when no change follows. An attribute that was not
            // asked for gets no entry, which is how undo knows to leave it alone.
            originalState[attribute->key] = state;
            const bool add = *wanted == QLatin1String("add");
            // "add" acts only on a cleared attribute and "remove" only on a set one; other
            // combinations write nothing.
            if ((add && !state) || (*wanted == QLatin1String("remove") && state)) {
                apply(*attribute, request.path, add);
                const char *change = add ? "added" : "removed";
                changes[attribute->key] = change;
                changed << QString::fromLatin1(attribute->key) + u':' + QString::fromLatin1(change);
            }
        }
    } catch (const std::exception &error) {
        logFailure(request, ActionType::modifyFileAttributes, "modifyFileAttributes", error);
        throw;
    }
    record.message = changed.isEmpty()
                         ? QStringLiteral("File attributes already in target state, no modification needed")
                         : QStringLiteral("Attributes modified: ") + changed.join(QStringLiteral(", "));
    // Written even when changes is empty, so a step that altered nothing can still be undone to
    // the state it found.
    record.undoMeta = QString::fromStdString(
        nlohmann::ordered_json{{"originalState", originalState}, {"changes", changes}}.dump());
    request.log(record);
    co_return request.path;
}

// Sets the flag again once the file exists and the record proves it was there. These refusals and
// a failed write come back as a failed UndoResult with its reason.
UndoResult MiscHandlerMixin::undoForceRemoveReadOnly(const OperationLog &record) {
    const QString &path = record.sourcePath;
    if (fileMissing(path)) {
        return UndoResult::failed(QStringLiteral("File does not exist: ") + path);
    }
    const nlohmann::json meta = parseStoredJson(record.undoMeta.value_or(QString()).toStdString());
    // The object check comes first because value() throws on any other JSON type. Comparing with a
    // JSON true also refuses a text "true" or a missing key.
    if (!meta.is_object() || meta.value("wasReadOnly", nlohmann::json()) != true) {
        return UndoResult::failed(QStringLiteral("undoMeta missing, cannot confirm original readonly state"));
    }
    try {
        apply(kReadOnly, path, true);
    } catch (const std::exception &error) {
        return UndoResult::failed(QStringLiteral("Restore readonly attribute failed: ") + errorText(error));
    }
    actionDebug(kTag, QStringLiteral("Undo force remove readonly: restored readonly attribute - ") + path);
    return UndoResult::succeeded(QStringLiteral("Restored readonly attribute: ") + path_rules::baseName(path),
                                 path);
}

// Goes back to the states in originalState and does not read changes, so the result depends on
// what the file was like before the step, not on which switches were used.
UndoResult MiscHandlerMixin::undoModifyFileAttributes(const OperationLog &record) {
    const QString &path = record.sourcePath;
    if (fileMissing(path)) {
        return UndoResult::failed(QStringLiteral("File does not exist: ") + path);
    }
    const nlohmann::json meta = parseStoredJson(record.undoMeta.value_or(QString()).toStdString());
    if (!meta.is_object() || meta.empty()) {
        return UndoResult::failed(
            QStringLiteral("undoMeta missing, cannot confirm original attribute state"));
    }
    const nlohmann::json original = meta.value("originalState", nlohmann::json());
    if (!original.is_object() || original.empty()) {
        return UndoResult::failed(QStringLiteral("Original state info missing"));
    }
    QStringList restored;
    try {
        for (const Attribute *attribute : {&kReadOnly, &kHidden}) {
            if (!original.contains(attribute->key)) {
                continue;
            }
            // Throws when the stored value is not a boolean; the handler below turns that into a
            // failed result.
            const bool wanted = original.at(attribute->key).get<bool>();
            // Compares with the present state, so an attribute that someone has already put back
            // is neither written nor reported. If readOnly was false and is now true, it is
            // cleared and listed as "Not read-only".
            if (attribute->read(path) != wanted) {
                apply(*attribute, path, wanted);
                restored << QString::fromLatin1(wanted ? attribute->restoredOn : attribute->restoredOff);
            }
        }
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("Undo file attribute modification failed: ") +
                              QString::fromUtf8(error.what()));
        return UndoResult::failed(QStringLiteral("Restore file attributes failed: ") + errorText(error));
    }
    // Nothing to restore still counts as success, because the file is already in the recorded
    // state.
    if (restored.isEmpty()) {
        return UndoResult::succeeded(
            QStringLiteral("File attributes already in original state, no restoration needed"), path);
    }
    actionDebug(kTag, QStringLiteral("Undo file attribute modification: restored ") +
                          restored.join(QStringLiteral(", ")) + QStringLiteral(" - ") + path);
    return UndoResult::succeeded(
        QStringLiteral("Restored attributes: ") + restored.join(QStringLiteral(", ")), path);
}

} // namespace quillmarsh
