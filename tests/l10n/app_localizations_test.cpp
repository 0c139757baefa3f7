/*
 * Checks the interface texts at three levels: the lookup that fills a text's placeholders, the
 * Chinese and English tables behind it, and the choice of language at start. Lookups are tried on
 * the program's own tables for known wordings, and on small JSON tables written to a temporary
 * folder where the replacement rules themselves are in question. The key lists and the placeholder
 * list at the top are the reference for the table tests, which merge the key lists into one set
 * and compare it with the Chinese table in both directions. The two languages are then tied
 * together by comparing their keys and placeholders, so a text added, renamed or dropped needs
 * both tables and these lists changed together.
 */
#include "l10n/app_localizations.h"
#include "l10n/language_pick.h"
#include "l10n/text_tables.h"
#include "support/test_environment.h"

#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace {

// The key list of the text tables by area of use, each area in table order.
const QStringList kShellKeys = {
    "version", "officialSite", "helpGuide", "share", "shareCopied", "shareText", "feedback", "ruleEngine",
    "announcement", "runLog", "appSettings", "agentIntegration", "dashboard", "accountLogin", "newVersionAvailable",
    "newVersionWithDate", "changelog", "dontRemind", "upgradeNow", "downloadingProgress", "updateDownloadFailed"};
// The names of seven action types, "actTypeMove" to "actTypeCompress", stand here, while their
// "Desc" partners stand in kRuleWizardKeys. The eighth, "actTypeFileAttr", has both its keys
// there. Renaming an action type's keys therefore usually touches two lists.
const QStringList kSharedKeys = {
    "appTitle", "appSlogan", "tempStorage", "cancel", "userAgreement", "privacyPolicy", "retry",
    "selectWatchFolder", "confirm", "delete", "undo", "operationCol", "actionError", "actionMove", "actionCopy",
    "actionRename", "actionDelete", "actionUnzip", "actionCompress", "actionCreateDir", "actionVacuumDir",
    "actionDefault", "operationFailed", "ok", "eventDriven", "intervalMode", "calendarMode", "actTypeMove",
    "actTypeCopy", "actTypeDelete", "actTypeRename", "actTypeNewFolder", "actTypeUnzip", "actTypeCompress"};
const QStringList kSignInAndAccountKeys = {
    "agreeToTerms", "continueWithWechat", "registerMethod", "wechat", "google", "back", "logout", "deleteAccount",
    "registerTime", "accountTip", "remove", "confirmDelete", "exitApp", "minimize", "deviceManagement", "lastLogin",
    "currentDevice", "loadingDevices", "confirmRemoveDevice", "removeDeviceWarning", "removeDeviceFailed",
    "logoutTitle", "logoutMessage", "deleteAccountTitle", "deleteAccountWarning", "deleteAccountDataLoss",
    "allRulesDeleted", "dataCannotRecover", "deleteAccountConfirmPrompt", "deleteFailed"};
// "dashTotalFiles", "dashTodayFiles" and "dashActiveRulesCount" each carry a "{count}" that
// kPlaceholders repeats, so renaming one of them means changing both places.
const QStringList kHomePageKeys = {
    "dashTotalTitle", "dashTotalFiles", "dashTodayTitle", "dashTodayFiles", "dashActiveRules",
    "dashActiveRulesCount", "dashSuccessRate", "dashRecentActivity", "dashNoActivity", "dashQuickActions",
    "dashNewRule", "dashTempStorage", "dashViewAllLogs", "actionForceRemoveReadOnly"};
// Of these, "tempFolderCreated" and "endStorageFileCount" have their placeholders fixed in
// kPlaceholders. For the others the tests ask only that the two languages agree on the
// placeholders.
const QStringList kTempStorageKeys = {
    "endTask", "aboutTempStorage", "tempStorageDesc1", "tempStorageDesc2", "focusMode", "focusModeDesc",
    "taskNameHint", "resetToDefault", "whichFoldersToWatch", "watchScopeHint", "desktop", "downloads",
    "startOrganizing", "hotkeySetting", "hotkeyLabel", "hotkeyNotSet", "hotkeySet", "hotkeyHint",
    "hotkeyDialogHint", "tempFolderCreated", "tempStorageStartFailed", "endStorageFileCount", "storageFilesCount",
    "storageSize", "watchDirsLabel", "watchScope", "storageLocation", "unknownPath", "openFolder",
    "moveToRecycleBinLabel", "moveToRecycleBinHint", "endAndMoveToRecycleBin", "storageInProgress",
    "monitoringAndStoring", "runningStatus", "activeTaskExists"};
// The lists are merged into a set before use, so a key's place in its list, or in one list and not
// another, changes no result. The grouping is for the reader.
const QStringList kRunLogKeys = {
    "action", "ruleName", "export", "refresh", "clearLog", "noRunLog", "confirmClearLog", "clearLogWarning",
    "clear", "manage", "undone", "filterLabel", "perPage", "selectExportDir", "exportSuccess", "status",
    "executionTime", "file", "changeDetail", "errPathNotFound", "errAccessDenied", "errAlreadyExists",
    "errDiskFull", "errCrossDevice", "errDirectoryNotEmpty", "errUnknown", "totalRecords", "filtered",
    "actionRollback", "logSuccessCount", "logFailCount", "rawLogCount", "logStatusAll", "logStatusSuccess",
    "logStatusFail", "logRuleNameHint", "logFileNameHint", "logActionTypeAll", "logStartDate", "logsExportedTo"};
const QStringList kSettingsPageKeys = {
    "appearanceSettings", "colorMode", "followSystem", "lightMode", "darkMode", "languageSelection",
    "simplifiedChinese", "notificationSettings", "notificationLevel", "allOperations", "errorsOnly", "neverNotify",
    "sidebarSettings", "sidebarWidth", "currentWidth", "systemSettings", "autoStart", "autoStartDesc", "aboutTitle",
    "thirdPartyLicense", "sevenZipNotice"};
const QStringList kAgentPageKeys = {
    "agentWhatIsTitle", "agentWhatIsDesc", "agentScenarioTitle", "agentScenario1", "agentScenario2",
    "agentScenario3", "agentHowToTitle", "agentHowToStep1", "agentHowToStep2", "agentCopyPromptTitle",
    "agentCopyPromptDesc", "agentCopyPromptBtn", "agentCopied", "agentPrerequisites"};
const QStringList kAnnouncementPageKeys = {
    "publishTime", "loadFailed", "noAnnouncements", "announcementPlaceholder"};
const QStringList kFeedbackPageKeys = {
    "feedbackTitle", "feedbackLoginRequired", "feedbackEmpty", "feedbackCreate", "feedbackTitleLabel",
    "feedbackTitlePlaceholder", "feedbackContentLabel", "feedbackContentPlaceholder", "feedbackDetail",
    "feedbackNotFound", "feedbackStatusPending", "feedbackStatusReplied", "feedbackStatusAccepted",
    "feedbackStatusClosed", "feedbackAdmin", "feedbackYou", "feedbackReplyPlaceholder", "feedbackImagesLabel",
    "feedbackAddImages", "feedbackDeleteTitle", "feedbackDeleteConfirm", "submit", "send"};
// Many of these texts take arguments. A key listed here is only required to exist with a text that
// isn't empty; which arguments it takes is checked through kPlaceholders, so a new text with a
// placeholder should get an entry there too.
const QStringList kRuleWorkspaceKeys = {
    "executionRules", "conditionTemplate", "actionTemplate", "watchdog", "commonDirectories", "fileTypeGroups",
    "rule", "protectionRules", "noDir", "directCreate", "createFromCloud", "manageCloudRules", "selectRule",
    "pushToCloud", "pushSuccess", "pushFailed", "noCloudRules", "cloudRulesHint", "confirmDeleteCloudRule",
    "deleteCloudSuccess", "deleteCloudFailed", "downloadToLocal", "downloadSuccess", "downloadFailed",
    "selectedCount", "confirmBatchDelete", "batchDeleteCount", "batchDeleteResult", "batchDownloadResult",
    "enableRuleNow", "disableRule", "disabledRules", "editRule", "copyRule", "deleteRule", "targetDir",
    "dragToSort", "add", "uploadToCloud", "abandon", "saveTemplate", "ruleNameCol", "descriptionCol",
    "noRulesConfigured", "startAutomation", "noDesc", "confirmDeleteRuleTitle", "ruleWillBeDeleted", "monitorLabel",
    "actionLabel", "steps", "andOthers", "incompleteConfig", "thType", "thTarget", "thNature", "thDesc",
    "thCondName", "thActionName", "thGroupName", "thExtensions", "thDir", "thActions", "wdIntroTitle",
    "wdIntroDesc", "wdFileFeature", "wdWhitelist", "wdBlacklist", "wdSystemNoUpload", "wdSystemNoCopy",
    "wdSystemNoEdit", "wdSystemNoDelete", "wdSystemCantUpload", "wdUploadToCloud", "wdBlacklistLabel",
    "wdWhitelistLabel", "wdNature", "wdDimension", "wdDirPath", "wdMonitorDir", "wdMatchFeature",
    "wdDirPlaceholder", "wdRuleDesc", "wdRuleDescPlaceholder", "wdEnableNow", "wdAddTitle", "wdEditTitle", "wdSave",
    "wdTargetRequired", "copy", "edit", "tplCondNewTitle", "tplCondEditTitle", "tplActionNewTitle",
    "tplActionEditTitle", "tplName", "tplNameHintCond", "tplNameHintAction", "tplDetail", "tplDetailHint",
    "tplCondConfig", "tplCondToggleHint", "tplCondCount", "tplActionRequired", "tplNameRequired", "tplCondRequired",
    "tplNameEmpty", "tplCondMinOne", "tplCondTypeEmpty", "tplCondOpEmpty", "tplCondValEmpty", "tplActionMinOne",
    "tplActionMove", "tplActionCopy", "tplActionRename", "tplActionNeedDest", "tplActionNeedRename",
    "tplActionUnknown", "ftgNewTitle", "ftgEditTitle", "ftgSelectExt", "ftgScanCount", "ftgSelectAll",
    "ftgDeselectAll", "ftgFileCount", "ftgAddCount", "ftgGroupName", "ftgGroupNameHint", "ftgAddedCount",
    "ftgDropHint", "ftgDropActive", "ftgDropIdle", "ftgExtLabel", "ftgExtHint", "ftgInputFirst", "ftgAddExtCount",
    "ftgNameRequired", "ftgExtRequired", "ftgSaveGroup", "uploadSuccess", "uploadFailed", "actionUploaded",
    "actionUploadError", "dirUploaded", "dirUploadError", "addedDirs", "dropFolderOnly", "dropFolderOnlyDesc",
    "noCommonDirs", "noCommonDirsHint", "dropToAddDir", "openDirFailed", "openDirError", "noCustomGroup",
    "noCustomGroupHint", "copiedAs", "copySuffix", "copyConfig", "openDir", "condUploaded", "condUploadError",
    "fileTypeUploaded", "fileTypeUploadError", "watchdogUploaded", "uploadAll", "uploadingAll", "uploadAllSuccess",
    "uploadAllEmpty", "uploadAllPartial", "uploadAllLoginRequired", "noCondTemplates", "noCondHint", "discard",
    "groupExists", "groupExistsDesc", "dirExists", "dirExistsDesc", "templateIncomplete", "templateIncompleteItems",
    "confirmExecution", "willExecuteRule", "executeActionConfirm", "executing", "executionComplete", "successCount",
    "failedCount", "noMatchedFiles", "executeNow", "execute", "cyclicRiskDetected", "cyclicRiskDesc",
    "continueExecution", "dialogDeleteConditionTemplate", "dialogDeleteConditionTemplateDesc",
    "dialogDeleteWatchdogRule", "dialogDeleteWatchdogRuleDesc", "dialogDeleteFileGroup",
    "dialogDeleteFileGroupDesc", "dialogCopySuccess", "dialogCopyConditionDesc", "dialogDeleteCloudRuleDesc"};
// Some families here are complete only when read with other lists: "condition" and "noCondition"
// are in kOwnKeys, beside "noConditions" here. The names are matched whole, so such near twins are
// separate texts and neither stands in for the other.
const QStringList kRuleWizardKeys = {
    "previousStep", "nextStep", "completeAndSave", "addCondition", "ruleDesc", "ruleScope", "triggerCondition",
    "executeAction", "testAndSave", "ruleWizardTitle", "organizeFolder", "includeSubfolders", "addFolder",
    "newFileEnter", "previewResult", "ruleNameLabel", "ruleNameHint", "saveRuleTitle", "saveRuleDesc", "dontSave",
    "stash", "cannotSkip", "previewRuleMatch", "previewFailed", "cannotSaveRule", "wizFuncDesc", "wizFuncDescHint",
    "wizTestPreview", "wizSaveHint", "wizFeedback", "wizNotifyErrorRequired", "wizNotifyError", "wizNotifySuccess",
    "wizNotifySound", "wizInvalidNoDir", "wizInvalidNoCond", "wizInvalidNoAction", "wizInvalidNoName",
    "wizInvalidIncomplete", "wizDisabledNoDir", "wizDisabledNoCond", "wizDisabledNoAction", "wizDisabledNoName",
    "wizPreviewRule", "wizResultLimit", "wizUnnamedRule", "iSee", "templateParseFailed", "templateParseFailedDesc",
    "runMatchPreview", "addMonitorDirFirst", "previewNoMatch", "previewMatchCount", "cannotAdd",
    "onlyFolderSupported", "hint", "folderAlreadyInList", "partialAddSuccess", "addedFoldersIgnoredFiles",
    "dropToAddFolder", "whenLabel", "fileModified", "waitLabel", "secondsThenTrigger", "debounceHint",
    "triggerMode", "eventDrivenDesc", "intervalModeDesc", "scheduledTriggerDesc", "everyPrefix", "minutesUnit",
    "hoursUnit", "daysUnit", "weeksUnit", "monthsUnit", "timeLabel", "nextTriggerAt", "nextTriggerNotSet",
    "weekdayMon", "weekdayTue", "weekdayWed", "weekdayThu", "weekdayFri", "weekdaySat", "weekdaySun",
    "monthDayLabel", "scheduleHint", "dirNotExist", "presetDownloads", "presetDesktop", "presetDocuments",
    "presetPictures", "presetVideos", "presetMusic", "presetWeChat", "presetQQ", "presetWeCom", "presetDingTalk",
    "presetFeishu", "addFolderHint", "condTypeExt", "condTypeExtDesc", "condTypeName", "condTypeNameDesc",
    "condTypeSize", "condTypeSizeDesc", "condTypeMtime", "condTypeMtimeDesc", "condTypeCtime", "condTypeCtimeDesc",
    "condTypeContentKeyword", "condTypeContentKeywordDesc", "condTypeFileAttributes", "condTypeFileAttributesDesc",
    "condTypePathExclude", "condTypePathExcludeDesc", "opEquals", "opEqualsDesc", "opNotEquals", "opNotEqualsDesc",
    "opContains", "opContainsDesc", "opNotContains", "opNotContainsDesc", "opEndsWith", "opEndsWithDesc",
    "opStartsWith", "opStartsWithDesc", "opRegex", "opRegexDesc", "opGreaterThan", "opGreaterThanDesc",
    "opLessThan", "opLessThanDesc", "opBefore", "opBeforeDesc", "opAfter", "opAfterDesc", "extGroupImages",
    "extGroupDocs", "extGroupVideo", "extGroupAudio", "extGroupArchive", "extGroupInstaller", "panelSelectCondType",
    "panelSelectOp", "panelSelectFileType", "panelSelectKeyword", "panelEditValue", "tabFromTemplate", "tabManual",
    "tipPrevStep", "tipConfirm", "tipCancel", "tipMultiSelect", "pathExcludeHint", "pathExcludeDialogTitle",
    "pathExcludePlaceholder", "pathExcludeBrowse", "noConditions", "noConditionsHint", "addSubGroup", "toggleAndOr",
    "logicAnd", "logicOr", "nameOnlyHint", "nameTextOnlyHint", "regexPlaceholder", "keywordPlaceholder",
    "valuePlaceholder", "daysPlaceholder", "writeWithDeepSeek", "regexTutorial", "deletedCondition", "undoBtn",
    "groupNamePlaceholder", "condExtInputHint", "addBtn", "closeBtn", "timeToday", "timeYesterday",
    "timeOneWeekAgo", "timeOneMonthAgo", "timeThreeMonthsAgo", "timeHalfYearAgo", "timeOneYearAgo", "timeDaysAgo",
    "sizeEmpty", "sizeFragment", "attrReadOnly", "attrHidden", "attrYes", "attrNo", "attrHint", "newGroup",
    "timeRelative", "timeSpecificDate", "timeDaysAgoSuffix", "timeInputDays", "timeInputDate", "timeNote",
    "timeCommonOptions", "sizeInputPlaceholder", "ckPlaceholder", "ckHint", "ckCount", "actPipelineTitle",
    "actPipelineDesc", "actAddAction", "actPipelineEmpty", "actBlocked", "actFlowEnd", "actCleanup", "actDeleted",
    "actEditTooltip", "actDeleteTooltip", "actTabTemplate", "actTabManual", "actPrevStep", "actTypeMoveDesc",
    "actTypeCopyDesc", "actTypeDeleteDesc", "actTypeRenameDesc", "actTypeNewFolderDesc", "actTypeUnzipDesc",
    "actTypeCompressDesc", "actTypeFileAttr", "actTypeFileAttrDesc", "actTypeLabel", "actTargetDir",
    "actSelectFolder", "actConflictTitle", "actConflictRename", "actConflictOverwrite", "actConflictNotMove",
    "actConflictRenameDesc", "actConflictSkipDesc", "actConflictOverwriteDesc", "actSubPathToggle",
    "actSubPathHint", "actSubPathNaming", "actPreview", "actCleanEmpty", "actCleanEmptyToggle",
    "actPresetByYearMonth", "actPresetByQuarter", "actPresetByType", "actPresetByDate", "actPresetByYearMonthDay",
    "actPresetDatePrefix", "actPresetProjectSuffix", "actPresetProjectSuffixValue", "actPresetFullStd",
    "actPresetMonthly", "actPresetDaily", "actPresetProject", "actPresetScene", "actNameTemplate",
    "actVarOrigNameLabel", "actVarDateLabel", "actVarTimeLabel", "actVarParentDirLabel", "actVarCounterLabel",
    "actVarYearLabel", "actVarMonthLabel", "actVarDayLabel", "actVarQuarterLabel", "actVarExtLabel",
    "actPreviewFile", "actPreviewDir", "actDeleteMethod", "actDeleteRecycle", "actDeleteRecycleDesc",
    "actDeletePermanent", "actDeletePermanentDesc", "actUnzipTarget", "actUnzipCurrent", "actUnzipCustom",
    "actUnzipCurrentDesc", "actUnzipCustomDesc", "actUnzipSelectPath", "actUnzipPost", "actUnzipKeep",
    "actUnzipKeepDesc", "actUnzipDelete", "actUnzipDeleteDesc", "actUnzipSmartWrap", "actCompressFormat",
    "actCompressZip", "actCompressZipOnly", "actCompressDupRename", "actCompressDeleteOrig", "actNewFolderTarget",
    "actNewFolderParent", "actNewFolderName", "actNewFolderAutoCreate", "actCaseNone", "actCaseLower",
    "actCaseUpper", "actCaseLabel", "actRegexLabel", "actRegexPatternHint", "actRegexReplaceHint",
    "actRegexExample", "actAttrSubPath", "actAttrConflict", "actRecentDirs", "actDisk", "actSummaryMoveTo",
    "actSummaryCopyTo", "actSummaryNotSpecified", "actSummaryNewName", "actSummaryExtractTo", "actSummaryTargetDir",
    "actSummaryCurFolder", "actSummaryCompressTo", "actSummaryDeleteMode", "actSummaryShred",
    "actSummaryRecycleBin", "actSummaryCreateDir", "actSummaryUnnamedFolder", "actAttrReadOnly", "actAttrHidden",
    "actAttrAdd", "actAttrRemove", "actAttrNotConfigured", "actAttrModify", "actBtnReselect",
    "actBtnConfirmContinue", "actBtnConfirm", "actBtnCancel", "actConflictTagRecommended", "actConflictTagSafe",
    "actConflictTagDanger", "actConflictSkipAdv", "actConflictOverwriteAdv"};
// Keys of our own beyond the list: the hotkey row on a desktop without global hotkeys, the rules
// list's summary of a rule without conditions, the wizard's word for a condition, the temporary
// storage start and stop notifications, and the loading screen's lines about a keyring that asks
// for its password and about a database another program holds at start.
const QStringList kOwnKeys = {"hotkeyUnavailable", "condition", "noCondition", "tempStorageStarted",
                              "tempStorageStopped", "keyringMayAskPassword", "storeBusyWaiting"};

// Placeholders the key list names; "shareText" carries the web site's address, which is a
// setting, as "{siteUrl}".
const QList<QPair<QString, QSet<QString>>> kPlaceholders = {
    {"version", {"version"}},
    {"currentWidth", {"width"}},
    {"dashTotalFiles", {"count"}},
    {"dashTodayFiles", {"count"}},
    {"dashActiveRulesCount", {"count"}},
    {"selectedCount", {"count"}},
    {"batchDeleteCount", {"count"}},
    {"batchDeleteResult", {"success", "fail"}},
    {"batchDownloadResult", {"success", "fail"}},
    {"ruleWizardTitle", {"step"}},
    {"publishTime", {"date"}},
    {"totalRecords", {"count", "filtered"}},
    {"tempFolderCreated", {"name"}},
    {"ruleWillBeDeleted", {"name"}},
    {"andOthers", {"count"}},
    {"logSuccessCount", {"count"}},
    {"logFailCount", {"count"}},
    {"rawLogCount", {"count"}},
    {"logsExportedTo", {"path"}},
    {"tplCondCount", {"n"}},
    {"tplCondTypeEmpty", {"index"}},
    {"tplCondOpEmpty", {"index"}},
    {"tplCondValEmpty", {"index"}},
    {"tplActionNeedDest", {"index", "name"}},
    {"tplActionNeedRename", {"index"}},
    {"ftgScanCount", {"total", "selected"}},
    {"ftgFileCount", {"n"}},
    {"ftgAddCount", {"n"}},
    {"ftgAddedCount", {"n"}},
    {"ftgAddExtCount", {"n"}},
    {"actionUploadError", {"e"}},
    {"dirUploadError", {"e"}},
    {"addedDirs", {"n"}},
    {"openDirError", {"e"}},
    {"copiedAs", {"name"}},
    {"copySuffix", {"name"}},
    {"condUploadError", {"e"}},
    {"fileTypeUploadError", {"e"}},
    {"uploadAllSuccess", {"rules", "conditions", "actions", "groups", "dirs", "watchdogs"}},
    {"templateParseFailedDesc", {"error"}},
    {"previewMatchCount", {"count"}},
    {"willExecuteRule", {"name"}},
    {"successCount", {"count"}},
    {"failedCount", {"count"}},
    {"addedFoldersIgnoredFiles", {"dirCount", "fileCount"}},
    {"nextTriggerAt", {"time"}},
    {"deletedCondition", {"name"}},
    {"timeDaysAgo", {"n"}},
    {"ckCount", {"n"}},
    {"actDeleted", {"name"}},
    {"actDisk", {"n"}},
    {"endStorageFileCount", {"count"}},
    {"dialogDeleteConditionTemplateDesc", {"name"}},
    {"dialogDeleteFileGroupDesc", {"name"}},
    {"dialogCopyConditionDesc", {"name", "copyName"}},
    {"newVersionAvailable", {"version"}},
    {"newVersionWithDate", {"version", "date"}},
    {"downloadingProgress", {"percent"}},
    {"shareText", {"siteUrl"}},
    // The 7-Zip notice's rights line and site, read from the installed package's copyright file.
    {"sevenZipNotice", {"copyright", "site"}},
};

// Collects the names found in braces as a set, so order and repeats don't count: "{a}-{b}-{a}"
// gives a and b. A singular and plural form such as "{n|file|files}" is not matched, because "|"
// is not a word character. That lets an English text carry such forms while its Chinese partner
// has only "{n}", and the two still compare equal.
QSet<QString> placeholdersOf(const QString &text) {
    QSet<QString> names;
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
    // Group 1 is the name without its braces, the form in which kPlaceholders writes it.
    for (const auto &match : placeholder.globalMatch(text)) {
        names.insert(match.captured(1));
    }
    return names;
}

// Samples a few texts of the program's own tables in both languages. The expected values are
// wordings, so editing one of these texts in a table means editing it here as well.
TEST(AppLocalizations, TheTellingRows) {
    const AppLocalizations zh("zh");
    const AppLocalizations en("en");
    EXPECT_EQ(zh.t("appTitle"), "羽沼");
    EXPECT_EQ(en.t("appTitle"), "Quillmarsh");
    EXPECT_EQ(en.t("appSlogan"), "Every file finds its rightful place");
    // The "V" belongs to the text and not to the argument: "1.2.3" goes in and "V1.2.3" comes out.
    // A caller that passed "V1.2.3" would show the letter twice.
    EXPECT_EQ(zh.t("newVersionAvailable", {{"version", "1.2.3"}}), "V1.2.3");
    EXPECT_EQ(en.t("newVersionAvailable", {{"version", "1.2.3"}}), "V1.2.3");
    EXPECT_EQ(en.t("newVersionWithDate", {{"version", "2.0.0"}, {"date", "2024-05-01"}}), "V2.0.0   2024-05-01");
    EXPECT_EQ(zh.t("cancel"), "取消");
    EXPECT_EQ(en.t("ok"), "OK");
    // Four parts mean three line breaks in the Chinese text, since the argument brings none of its
    // own. The English text is checked only at its end, where the address must stand alone on the
    // last line.
    EXPECT_EQ(zh.t("shareText", {{"siteUrl", "https://x.invalid"}}).split('\n').size(), 4);
    EXPECT_TRUE(en.t("shareText", {{"siteUrl", "https://x.invalid"}}).endsWith("\nhttps://x.invalid"));
}

// A lookup that finds nothing returns the key itself, not an empty text, so a gap shows on screen
// by name. The two keys must stay out of the tables for this to hold; "loading" is also the
// beginning of the real key "loadingDevices", which must not answer for it.
TEST(AppLocalizations, AMissingKeyOrLanguageShowsTheKey) {
    for (const char *key : {"loading", "varCreateDate"}) {
        EXPECT_EQ(AppLocalizations("zh").t(key), key);
        EXPECT_EQ(AppLocalizations("en").t(key), key);
    }
    // An unknown language code does not fall back to Chinese at this level, even for a key the
    // tables hold. The fallback is made earlier, by pickLanguageCode, which turns a French choice
    // into "zh".
    EXPECT_EQ(AppLocalizations("fr").t("appTitle"), "appTitle");
}

// Arguments are applied one after another over the whole text, so a value put in by one can be
// replaced by a later one. Callers whose values may contain braces, such as file names, depend on
// the order in which they list them.
TEST(AppLocalizations, ArgumentsReplaceInTheOrderGiven) {
    TempFolder folder;
    // The file has to be written before the tables are built from the folder. The tables in turn
    // are declared before the lookups that receive a pointer to them, so they are destroyed after
    // them.
    folder.write("t.json", R"({"pair": {"zh": "{a}-{b}-{a}", "en": "{a} {missing}"}})");
    const TextTables tables(folder.path());
    const AppLocalizations zh("zh", &tables);
    // First a turns "{a}-{b}-{a}" into "{b}-{b}-{b}", then b replaces all three with x.
    EXPECT_EQ(zh.t("pair", {{"a", "{b}"}, {"b", "x"}}), "x-x-x");
    // With b first the text becomes "{a}-x-{a}", and the "{b}" that a then brings in stays, as b
    // has already had its turn.
    EXPECT_EQ(zh.t("pair", {{"b", "x"}, {"a", "{b}"}}), "{b}-x-{b}");
    // An argument the text doesn't name is ignored, and a placeholder without an argument is left
    // standing with its braces. Neither is an error.
    EXPECT_EQ(zh.t("pair", {{"a", "1"}, {"unused", "2"}}), "1-{b}-1");
    EXPECT_EQ(AppLocalizations("en", &tables).t("pair", {{"a", "1"}}), "1 {missing}");
}

// In "{n|file|files}" the first word is used when the argument n is "1" and the second otherwise.
// The form prints only the word; the number itself needs its own "{n}" beside it.
TEST(AppLocalizations, ACountsWordIsItsSingularForOne) {
    TempFolder folder;
    folder.write("t.json", R"({"files": {"zh": "{n} 个", "en": "{n} {n|file|files} in {m|one|many}"}})");
    const TextTables tables(folder.path());
    const AppLocalizations en("en", &tables);
    // Each form follows its own argument: n is 1 and gives "file", while m is 2 and gives "many"
    // in the same text.
    EXPECT_EQ(en.t("files", {{"n", "1"}, {"m", "2"}}), "1 file in many");
    // Zero takes the plural, as English does: "0 files".
    EXPECT_EQ(en.t("files", {{"n", "0"}, {"m", "1"}}), "0 files in one");
    // The value is compared whole, so "11" is plural although it begins with a 1. With no argument
    // for m its form stays in the text untouched, just as a plain placeholder does.
    EXPECT_EQ(en.t("files", {{"n", "11"}}), "11 files in {m|one|many}");
}

// Checks the same rule on the program's own tables, where the English texts have a singular and
// the Chinese texts read alike for every number.
TEST(AppLocalizations, TheCountsOfTheTablesSpeakEnglishSingularsAndKeepTheirChinese) {
    const AppLocalizations zh("zh");
    const AppLocalizations en("en");
    // Gives all six arguments of "uploadAllSuccess" the same value, so one row tests the six words
    // together: "1" must make each of them singular and "3" each of them plural. The names must
    // match those kPlaceholders lists for that key, or their placeholders would stay in the text.
    const auto counts = [](const QString &value) {
        TextArguments arguments;
        for (const char *name : {"rules", "conditions", "actions", "groups", "dirs", "watchdogs"}) {
            arguments.append({QString::fromLatin1(name), value});
        }
        return arguments;
    };
    // One row holds a key, its arguments and the finished text in each language. The number stays
    // "1" in both; only the English noun beside it changes.
    const struct {
        const char *key;
        TextArguments arguments;
        QString english;
        QString chinese;
    } rows[] = {
        {"ftgFileCount", {{"n", "1"}}, "1 file", "1 个文件"},
        {"ftgFileCount", {{"n", "2"}}, "2 files", "2 个文件"},
        {"successCount", {{"count", "1"}}, "Successfully processed: 1 file", "成功执行: 1 个文件"},
        {"successCount", {{"count", "0"}}, "Successfully processed: 0 files", "成功执行: 0 个文件"},
        {"uploadAllSuccess", counts("1"),
         "Backup complete: 1 rule, 1 condition template, 1 action template, 1 file type group, 1 common dir, "
         "1 watchdog rule",
         "备份完成: 1条规则, 1个条件模板, 1个动作模板, 1个文件类型组, 1个常用目录, 1条防护规则"},
        {"uploadAllSuccess", counts("3"),
         "Backup complete: 3 rules, 3 condition templates, 3 action templates, 3 file type groups, 3 common dirs, "
         "3 watchdog rules",
         "备份完成: 3条规则, 3个条件模板, 3个动作模板, 3个文件类型组, 3个常用目录, 3条防护规则"},
    };
    // The key is added to a failure's message, since several rows share these two checks and the
    // line number alone wouldn't tell which one failed.
    for (const auto &row : rows) {
        EXPECT_EQ(en.t(row.key, row.arguments), row.english) << row.key;
        EXPECT_EQ(zh.t(row.key, row.arguments), row.chinese) << row.key;
    }
}

// A plain QObject belongs to no interface, so of() reports that there is no language to be had,
// while the l10n() and t() helpers answer in Chinese instead. Code that must tell the two
// situations apart has to call of(). The last check passes a null object, which t() must accept
// too.
TEST(AppLocalizations, WithoutAnInterfaceTheTextsAreChinese) {
    QObject outsideTheInterface;
    EXPECT_FALSE(AppLocalizations::of(&outsideTheInterface).has_value());
    EXPECT_EQ(AppLocalizationsExtension::l10n(&outsideTheInterface).languageCode(), "zh");
    EXPECT_EQ(AppLocalizationsExtension::t(nullptr, "confirm"), "确认");
}

// Ties the two tables together, which is why the tests that follow can look at the Chinese one
// alone.
TEST(TextTables, BothLanguagesHoldTheSameKeysWithTheSamePlaceholders) {
    const auto *zh = TextTables::instance().table("zh");
    const auto *en = TextTables::instance().table("en");
    // table() returns a pointer, and everything below reads through it, so a missing table has to
    // end the test here and not merely be noted.
    ASSERT_TRUE(zh && en);
    EXPECT_EQ(QSet<QString>(zh->keyBegin(), zh->keyEnd()), QSet<QString>(en->keyBegin(), en->keyEnd()));
    // Compares the placeholders text by text. The singular and plural forms are left out by
    // placeholdersOf, so only the arguments that are printed must agree.
    for (auto entry = zh->begin(); entry != zh->end(); ++entry) {
        EXPECT_EQ(placeholdersOf(entry.value()), placeholdersOf(en->value(entry.key()))) << entry.key().toStdString();
    }
    // The loop above has already held English to the Chinese placeholders, so checking Chinese
    // against the list covers both. A listed key that is gone from the table reads as an empty
    // text with no placeholders, which fails as well.
    for (const auto &[key, names] : kPlaceholders) {
        EXPECT_EQ(placeholdersOf(zh->value(key)), names) << key.toStdString();
    }
}

// Compares the Chinese table with the key lists in both directions. A key missing from the table
// and a key left over in it are reported separately, each by name.
TEST(TextTables, HoldEveryKeyOfTheKeyListAndNoOther) {
    const auto *zh = TextTables::instance().table("zh");
    ASSERT_TRUE(zh);
    QSet<QString> known;
    // A new key list must be added to this array. Otherwise its keys are unknown to the test, and
    // the last loop reports each of them found in the table as not on the key list.
    for (const QStringList *area : {&kShellKeys, &kSharedKeys, &kSignInAndAccountKeys, &kHomePageKeys,
                                    &kTempStorageKeys, &kRunLogKeys, &kSettingsPageKeys, &kAgentPageKeys,
                                    &kAnnouncementPageKeys, &kFeedbackPageKeys, &kRuleWorkspaceKeys,
                                    &kRuleWizardKeys, &kOwnKeys}) {
        known += QSet<QString>(area->begin(), area->end());
    }
    // From the lists to the table: each key must exist, and its text must not be empty, since an
    // entry added without its wording would pass the first check.
    for (const QString &key : known) {
        EXPECT_TRUE(zh->contains(key)) << key.toStdString();
        EXPECT_FALSE(zh->value(key).isEmpty()) << key.toStdString();
    }
    // From the table to the lists: a text whose key was removed from the lists, or was never
    // entered there, fails here.
    for (auto key = zh->keyBegin(); key != zh->keyEnd(); ++key) {
        EXPECT_TRUE(known.contains(*key)) << "not on the key list: " << key->toStdString();
    }
}

// Three steps are tried in turn: the user's choice, the system's languages in order of preference,
// then Chinese. A choice ends the search even when it has no table: with French chosen and "en-US"
// on the system the result is "zh", not "en". Without a choice, languages that have no table are
// passed over, so "de-DE" then "zh-TW" gives "zh". Only the language part counts, and it may be
// split from the region by a hyphen or an underscore, as "en_GB" shows.
TEST(LanguagePick, AChoiceDecidesElseTheSystemsPreferredLanguagesElseChinese) {
    const struct {
        std::optional<AppLocale> chosen;
        QStringList system;
        const char *expected;
    } cases[] = {
        {AppLocale{"en", ""}, {"zh-CN"}, "en"},
        {AppLocale{"zh", "CN"}, {"en-US"}, "zh"},
        {AppLocale{"fr", "FR"}, {"en-US"}, "zh"},
        {std::nullopt, {"en-US", "zh-CN"}, "en"},
        {std::nullopt, {"de-DE", "zh-TW"}, "zh"},
        {std::nullopt, {"de-DE", "en_GB"}, "en"},
        {std::nullopt, {"de-DE"}, "zh"},
        {std::nullopt, {}, "zh"},
    };
    // A failure prints the system's languages joined by commas; for a case with an empty list that
    // part of the message is blank.
    for (const auto &c : cases) {
        EXPECT_EQ(pickLanguageCode(c.chosen, c.system), c.expected) << c.system.join(",").toStdString();
    }
}

} // namespace
