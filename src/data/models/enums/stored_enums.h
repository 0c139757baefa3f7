/*
 * Ties each enumeration to a table of names, so one set of templates can convert between value,
 * stored byte and text. EnumInfo supplies the type name and the names, indexed by ordinal;
 * ordinalOf and enumFromOrdinal handle the byte form, enumName, enumText and enumFromName the text
 * form. The two directions treat unknown input differently: a byte out of range silently becomes
 * the first value, while an unknown name is reported as false. Appending a value therefore means
 * extending the enumeration, its name table and its assertion together.
 */
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

// The fourteen stored enumerations. Each value is stored as one byte holding its ordinal,
// so the order below is the stored format: never reorder, only append.
namespace quillmarsh {

// The first value of an enumeration is also what an out-of-range byte reads as, so its position
// matters beyond the numbering.
enum class RuleKind : uint8_t { autoSort, conditionTemplate, actionTemplate, watchdog, fileTypeGroup, commonDir };
enum class RuleMatchMode : uint8_t { all, any };
enum class RuleTriggerType : uint8_t { onCreated, onModified, onDeleted, manual, scheduled };
enum class WatchdogLevel : uint8_t { builtin, system, user };
enum class WatchdogNature : uint8_t { blacklist, whitelist };
enum class WatchdogType : uint8_t { dir, file };
enum class ActionType : uint8_t {
    moveFile,
    copyFile,
    deleteFile,
    createDir,
    renameFile,
    unzip,
    compress,
    vacuumDir,
    forceRemoveReadOnly,
    modifyFileAttributes,
    intercept,
    rollback
};
// A stored byte of 4 or more reads as skip, whereas a newly made ActionItem starts with rename.
enum class ConflictResolution : uint8_t { skip, overwrite, rename, version };
enum class ConditionType : uint8_t {
    fileNameMatch,
    extensionFilter,
    fileSizeCheck,
    creationTimeCheck,
    modifiedTimeCheck,
    fileAttributesCheck,
    contentKeywordMatch,
    pathExclude
};
enum class ConditionOperator : uint8_t {
    equals,
    notEquals,
    contains,
    notContains,
    startsWith,
    endsWith,
    matches,
    greaterThan,
    lessThan,
    before,
    after
};
enum class RetryStatus : uint8_t { pending, failed, cancelled };
enum class SnapshotMode : uint8_t { lightweight, full };
enum class SnapshotStatus : uint8_t { active, restored, expired, deleted };
enum class ActivityType : uint8_t { accessed, modified, created, deleted, moved, processed };

// Name tables in ordinal order, and the enumeration's own name for text forms.
template <typename E> struct EnumInfo;

// Specializes EnumInfo for one enumeration. #E turns the bare type name into text, without a
// namespace, and to_array takes the table's length from the strings given, so enumCount follows
// the table and not the enumeration. The primary template has no definition, so using these
// helpers with an enumeration that has no entry here fails to compile.
#define QUILLMARSH_ENUM_INFO(E, ...)                                                                       \
    template <> struct EnumInfo<E> {                                                                      \
        static constexpr std::string_view typeName = #E;                                                  \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});                     \
    };

// Each string must stand at the ordinal of its value. Changing one alters both what enumName
// writes and what enumFromName accepts, so text written earlier under the old name would no longer
// be found.
QUILLMARSH_ENUM_INFO(RuleKind, "autoSort", "conditionTemplate", "actionTemplate", "watchdog", "fileTypeGroup",
                     "commonDir")
QUILLMARSH_ENUM_INFO(RuleMatchMode, "all", "any")
QUILLMARSH_ENUM_INFO(RuleTriggerType, "onCreated", "onModified", "onDeleted", "manual", "scheduled")
QUILLMARSH_ENUM_INFO(WatchdogLevel, "builtin", "system", "user")
QUILLMARSH_ENUM_INFO(WatchdogNature, "blacklist", "whitelist")
QUILLMARSH_ENUM_INFO(WatchdogType, "dir", "file")
QUILLMARSH_ENUM_INFO(ActionType, "moveFile", "copyFile", "deleteFile", "createDir", "renameFile", "unzip",
                     "compress", "vacuumDir", "forceRemoveReadOnly", "modifyFileAttributes", "intercept",
                     "rollback")
QUILLMARSH_ENUM_INFO(ConflictResolution, "skip", "overwrite", "rename", "version")
QUILLMARSH_ENUM_INFO(ConditionType, "fileNameMatch", "extensionFilter", "fileSizeCheck", "creationTimeCheck",
                     "modifiedTimeCheck", "fileAttributesCheck", "contentKeywordMatch", "pathExclude")
QUILLMARSH_ENUM_INFO(ConditionOperator, "equals", "notEquals", "contains", "notContains", "startsWith",
                     "endsWith", "matches", "greaterThan", "lessThan", "before", "after")
QUILLMARSH_ENUM_INFO(RetryStatus, "pending", "failed", "cancelled")
QUILLMARSH_ENUM_INFO(SnapshotMode, "lightweight", "full")
QUILLMARSH_ENUM_INFO(SnapshotStatus, "active", "restored", "expired", "deleted")
QUILLMARSH_ENUM_INFO(ActivityType, "accessed", "modified", "created", "deleted", "moved", "processed")

#undef QUILLMARSH_ENUM_INFO

// Number of values of an enumeration.
template <typename E> constexpr int enumCount() { return static_cast<int>(EnumInfo<E>::names.size()); }

// The stored byte of a value.
template <typename E> constexpr uint8_t ordinalOf(E value) { return static_cast<uint8_t>(value); }

// The value of a stored byte; a byte beyond the last ordinal reads as the first value.
template <typename E> constexpr E enumFromOrdinal(int ordinal) {
    // The range is tested on the int before the cast, so negative numbers are caught too. For
    // RuleKind, with six names, 5 gives commonDir, while 6 and -1 both give autoSort.
    return (ordinal >= 0 && ordinal < enumCount<E>()) ? static_cast<E>(ordinal) : static_cast<E>(0);
}

// The value's own name, as used in JSON and in logs ("autoSort").
template <typename E> QString enumName(E value) {
    // The index is not checked, so the value must be a declared one with a name; enumFromOrdinal
    // yields only such values. ConflictResolution::rename has ordinal 2 and picks "rename".
    const std::string_view n = EnumInfo<E>::names[ordinalOf(value)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// The text form "RuleKind.autoSort".
template <typename E> QString enumText(E value) {
    // WatchdogLevel::user becomes "WatchdogLevel.user". enumFromName does not take this form, only
    // the part after the dot.
    const std::string_view t = EnumInfo<E>::typeName;
    return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size())) + u'.' + enumName(value);
}

// The value with the given name; false when no value has it.
template <typename E> bool enumFromName(const QString &name, E &out) {
    // Searches in ordinal order, so the index of the matching name is the value itself: "rename"
    // matches at 2 for ConflictResolution. The comparison is case-sensitive, and "Rename" finds
    // nothing.
    for (int i = 0; i < enumCount<E>(); ++i) {
        if (name == QLatin1String(EnumInfo<E>::names[i].data(), EnumInfo<E>::names[i].size())) {
            out = static_cast<E>(i);
            return true;
        }
    }
    // The output is left untouched here, so a default the caller put there beforehand survives.
    return false;
}

// The ordinal order is the stored format.
static_assert(static_cast<int>(RuleKind::commonDir) == 5 && enumCount<RuleKind>() == 6);
// Each assertion pins the last value's ordinal and the length of the name table. A value inserted
// in the middle shifts the last one and stops the build; two middle values swapped do not, so
// their order has to be kept by hand.
static_assert(static_cast<int>(RuleMatchMode::any) == 1 && enumCount<RuleMatchMode>() == 2);
static_assert(static_cast<int>(RuleTriggerType::scheduled) == 4 && enumCount<RuleTriggerType>() == 5);
static_assert(static_cast<int>(WatchdogLevel::user) == 2 && enumCount<WatchdogLevel>() == 3);
static_assert(static_cast<int>(WatchdogNature::whitelist) == 1 && enumCount<WatchdogNature>() == 2);
static_assert(static_cast<int>(WatchdogType::file) == 1 && enumCount<WatchdogType>() == 2);
// Both closing values are pinned, which holds intercept at 10 as well as rollback at 11.
static_assert(static_cast<int>(ActionType::intercept) == 10 && static_cast<int>(ActionType::rollback) == 11 &&
              enumCount<ActionType>() == 12);
static_assert(static_cast<int>(ConflictResolution::version) == 3 && enumCount<ConflictResolution>() == 4);
static_assert(static_cast<int>(ConditionType::pathExclude) == 7 && enumCount<ConditionType>() == 8);
static_assert(static_cast<int>(ConditionOperator::after) == 10 && enumCount<ConditionOperator>() == 11);
static_assert(static_cast<int>(RetryStatus::cancelled) == 2 && enumCount<RetryStatus>() == 3);
static_assert(static_cast<int>(SnapshotMode::full) == 1 && enumCount<SnapshotMode>() == 2);
static_assert(static_cast<int>(SnapshotStatus::deleted) == 3 && enumCount<SnapshotStatus>() == 4);
static_assert(static_cast<int>(ActivityType::processed) == 5 && enumCount<ActivityType>() == 6);

} // namespace quillmarsh
