// The rename step of MiscHandlerMixin and its undo.
#include "services/actions/misc_handler_mixin.h"

#include "core/error_text.h"
#include "platform/file_identity.h"
#include "platform/no_replace_rename.h"
#include "platform/path_rules.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/action_executor.h"
#include "services/actions/protection_gate.h"
#include "services/conditions/user_pattern.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "MiscHandlerMixin";
const QString kCounter = QStringLiteral("{Counter}");
const QString kSmartVersion = QStringLiteral("{SmartVersion}");

// Every match of the pattern gives way to the replacement as literal text ("$1" stays "$1"). A
// pattern that does not compile, or whose search goes beyond its bounded effort, leaves the name.
QString replaceLiterally(const QString &name, const QString &pattern, const QString &replacement) {
    const std::shared_ptr<const UserPattern> compiled = UserPattern::of(pattern);
    if (!compiled->compileError().isEmpty()) {
        actionDebug(kTag, QStringLiteral("Invalid regex in rename action: ") + pattern +
                              QStringLiteral(", error: ") + compiled->compileError());
        return name;
    }
    QString failure;
    if (std::optional<QString> replaced = compiled->replaceAll(name, replacement, &failure)) {
        return *replaced;
    }
    actionDebug(kTag,
                QStringLiteral("Rename pattern gave up: ") + pattern + QStringLiteral(", error: ") + failure);
    return name;
}

// The fields of the modification time, read once for a name and only for a template that names
// one: each read of a local date or time converts the time anew.
struct TimeFields {
    QDate date;
    QTime time;
};

// What the placeholders of a rename template stand for.
struct PlaceholderInputs {
    const QString &stem;
    const QString &path;
    const QDateTime &modified;
    mutable std::optional<TimeFields> read = std::nullopt;

    const TimeFields &fields() const {
        if (!read) {
            read = TimeFields{modified.date(), modified.time()};
        }
        return *read;
    }
};

// Fields of the modification time zero-padded to their widths, in one text, as the date formats
// write them ("MM", "dd", "yyyyMMdd", "HHmm") without reading a format for each name; empty when
// the time is unknown, as QDateTime::toString writes it. Each value is below 10^width.
QString paddedFields(const PlaceholderInputs &in, std::initializer_list<std::pair<int, int>> valuesAndWidths) {
    if (!in.modified.isValid()) {
        return {};
    }
    int length = 0;
    for (const auto &[value, width] : valuesAndWidths) {
        length += width;
    }
    QString text(length, u'0');
    int end = 0;
    for (const auto &[value, width] : valuesAndWidths) {
        end += width;
        for (int at = end - 1, rest = value; rest > 0; --at, rest /= 10) {
            text[at] = QChar(u'0' + rest % 10);
        }
    }
    return text;
}

// "yyyyMMdd"; a year of more or less than four digits as the format writes it.
QString dateDigits(const PlaceholderInputs &in) {
    const QDate &date = in.fields().date;
    if (date.year() < 0 || date.year() > 9999) {
        return in.modified.toString(QStringLiteral("yyyyMMdd"));
    }
    return paddedFields(in, {{date.year(), 4}, {date.month(), 2}, {date.day(), 2}});
}

struct Placeholder {
    QStringView word;
    QString (*value)(const PlaceholderInputs &inputs);
};

// In this order: a value put in may hold a later word, which is then replaced too.
constexpr Placeholder kPlaceholders[] = {
    {u"{FileName}", [](const PlaceholderInputs &in) { return in.stem; }},
    {u"{Extension}", [](const PlaceholderInputs &in) { return path_rules::extension(in.path).remove(u'.'); }},
    {u"{Year}", [](const PlaceholderInputs &in) { return QString::number(in.fields().date.year()); }},
    {u"{Month}", [](const PlaceholderInputs &in) { return paddedFields(in, {{in.fields().date.month(), 2}}); }},
    {u"{Day}", [](const PlaceholderInputs &in) { return paddedFields(in, {{in.fields().date.day(), 2}}); }},
    {u"{Date}", dateDigits},
    {u"{Time}",
     [](const PlaceholderInputs &in) {
         return paddedFields(in, {{in.fields().time.hour(), 2}, {in.fields().time.minute(), 2}});
     }},
    {u"{ParentDir}", [](const PlaceholderInputs &in) { return path_rules::baseName(path_rules::parent(in.path)); }},
};

// Whether the name holds the word, which starts with '{': looked for only where a '{' stands.
bool holdsWord(const QString &name, QStringView word) {
    for (qsizetype at = name.indexOf(u'{'); at >= 0; at = name.indexOf(u'{', at + 1)) {
        if (QStringView(name).sliced(at).startsWith(word)) {
            return true;
        }
    }
    return false;
}

// Only the words the template holds are worked out: each date text is a format of its own.
QString expandFixedPlaceholders(QString name, const QString &stem, const QString &path,
                                const QDateTime &modified) {
    const PlaceholderInputs inputs{stem, path, modified};
    for (const Placeholder &placeholder : kPlaceholders) {
        if (holdsWord(name, placeholder.word)) {
            name.replace(placeholder.word.toString(), placeholder.value(inputs));
        }
    }
    return name;
}

// QFileInfo::absoluteFilePath, without a file info for a path that is already absolute: the
// comparison that follows brings both to their lexical normal form.
QString absoluteForm(const QString &path) {
    return path_rules::isAbsolute(path) ? path : QFileInfo(path).absoluteFilePath();
}

QString applyCase(const QString &name, RenameParams::Case letterCase) {
    switch (letterCase) {
    case RenameParams::Case::lower:
        return name.toLower();
    case RenameParams::Case::upper:
        return name.toUpper();
    case RenameParams::Case::none:
        break;
    }
    return name;
}

QString withoutForbiddenCharacters(QString name) {
    constexpr QStringView kForbidden = u"/\\?%*:|\"<>";
    const auto isForbidden = [kForbidden](QChar c) { return kForbidden.contains(c); };
    if (std::any_of(name.cbegin(), name.cend(), isForbidden)) {
        std::replace_if(name.begin(), name.end(), isForbidden, QChar(u'_'));
    }
    return name;
}

// The modification time {Date} and {Time} read: while a move, copy or rename before this step is
// only planned, the time of the file the chain started with, which those steps keep; else the
// time of the file at the path.
QDateTime modificationTimeOf(const StepRequest &request) {
    if (request.plannedFrom && request.plannedFrom->status()) {
        return request.plannedFrom->status()->modified.toQDateTime().toLocalTime();
    }
    return QFileInfo(request.path).lastModified().toLocalTime();
}

} // namespace

QCoro::Task<int> MiscHandlerMixin::_calculateNextCounter(QString path, QString nameSoFar) {
    QStringList parts = nameSoFar.split(kCounter);
    for (QString &part : parts) {
        part = QRegularExpression::escape(part);
    }
    const QRegularExpression pattern(parts.join(QStringLiteral("([0-9]+)")));
    qlonglong highest = 0;
    // Named before the co_await: GCC 12 destroys a temporary argument there twice.
    const QString folder = path_rules::parent(path);
    const QStringList files = co_await listFolderFiles(folder);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = pattern.match(path_rules::baseNameWithoutExtension(file));
        if (match.hasMatch()) {
            // A number too large to read counts as 0.
            highest = std::max(highest, match.captured(1).toLongLong());
        }
    }
    co_return int(std::min<qlonglong>(highest, std::numeric_limits<int>::max() - 1) + 1);
}

QCoro::Task<StepPlan> MiscHandlerMixin::planRename(StepRequest request) {
    const QString current = request.path;
    const RenameParams params = RenameParams::read(request.params);
    const QDateTime modified = modificationTimeOf(request);
    const QString extension = path_rules::extension(current);

    QString name = path_rules::baseNameWithoutExtension(current);
    if (params.regex && !params.regex->isEmpty()) {
        name = replaceLiterally(name, *params.regex, params.regexReplace);
    }
    const std::optional<QString> templateText = request.action.renameTemplate;
    if (templateText && !templateText->isEmpty()) {
        name = expandFixedPlaceholders(*templateText, name, current, modified);
        if (name.contains(kCounter)) {
            const int counter = co_await _calculateNextCounter(current, name);
            name.replace(kCounter, QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0')));
        }
        if (name.contains(kSmartVersion)) {
            const QString folder = path_rules::parent(current);
            const QString plain = path_rules::join(folder, QString(name).remove(kSmartVersion) + extension);
            const QStringList siblings = co_await listFolderFiles(folder);
            const QString next = FileUtilities::instance().getNextVersion(plain, siblings);
            const QString nextStem = path_rules::baseNameWithoutExtension(next);
            name.replace(kSmartVersion, nextStem.mid(nextStem.lastIndexOf(QStringLiteral("_V"))));
        }
    }
    name = withoutForbiddenCharacters(applyCase(name, params.letterCase));
    const QString newFileName = name + extension;
    if (name.isEmpty() || newFileName == QLatin1String(".") || newFileName == QLatin1String("..")) {
        throw ActionError(QStringLiteral("Rename produced an invalid file name: ") + newFileName);
    }

    StepPlan plan = StepPlan::stays(current);
    const QString target =
        FileUtilities::instance().truncatePath(path_rules::join(path_rules::parent(current), newFileName));
    // Only the very same name is "no change": a change of letter case is a real rename here.
    if (path_rules::equals(absoluteForm(target), absoluteForm(current))) {
        plan.noChange = true;
        co_return plan;
    }
    plan.target = target;
    if (fileEntryExists(target) && !platform::FileIdentity::isSameFile(current, target)) {
        const ConflictDecision decision = co_await planConflict(target, request.action.conflictStrategy);
        plan.conflict = decision.outcome;
        if (!decision.path) {
            plan.noChange = true;
            co_return plan;
        }
        plan.target = decision.path;
    }
    plan.resultPath = plan.target;
    co_return plan;
}

QCoro::Task<QString> MiscHandlerMixin::handleRename(StepRequest request) {
    const QString current = request.path;
    const StepPlan plan = co_await planRename(request);
    if (plan.noChange) {
        co_return current;
    }
    const QString target = *plan.target;
    if (plan.conflict == ConflictOutcome::overwrite) {
        request.context.mcpConfirmations().require(McpExecutionConfirmations::Flag::allowOverwrite,
                                                   QStringLiteral("rename overwrite"));
        co_await clearForOverwrite(target, request.context);
    }

    auto protection = requireUnprotected(allowed_, target);
    co_await std::move(protection);
    OperationLog record = request.record(ActionType::renameFile);
    record.targetPath = target;
    try {
        platform::NoReplaceRename::rename(current, target);
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("Rename failed: ") + QString::fromUtf8(error.what()));
        request.logFailed(record, errorText(error), QStringLiteral("Rename file failed"));
        throw;
    }
    executor_.recordFingerprint(target);
    request.log(record);
    co_return target;
}

UndoResult MiscHandlerMixin::undoRename(const OperationLog &record) {
    const QString target = record.targetPath.value_or(QString());
    if (target.isEmpty()) {
        return UndoResult::failed(QStringLiteral("Target path is empty"));
    }
    if (!QFileInfo::exists(target)) {
        return UndoResult::failed(QStringLiteral("Renamed file does not exist: ") + target);
    }
    if (QFileInfo::exists(record.sourcePath) || QFileInfo(record.sourcePath).isSymLink()) {
        return UndoResult::failed(QStringLiteral("Original filename already exists: ") + record.sourcePath);
    }
    platform::NoReplaceRename::rename(target, record.sourcePath);
    actionDebug(kTag, QStringLiteral("Undo rename: ") + target + QStringLiteral(" → ") + record.sourcePath);
    return UndoResult::succeeded(QStringLiteral("Restored original name: ") +
                                     path_rules::baseName(record.sourcePath),
                                 record.sourcePath);
}

} // namespace quillmarsh
