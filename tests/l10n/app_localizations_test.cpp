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

// The keys of the areas filled so far, as the key list gives them; a later page adds its area.
const QStringList kShellKeys = {
    "version", "officialSite", "helpGuide", "share", "shareCopied", "shareText", "feedback", "ruleEngine",
    "announcement", "runLog", "appSettings", "agentIntegration", "dashboard", "accountLogin",
    "newVersionAvailable", "newVersionWithDate", "changelog", "dontRemind", "upgradeNow", "downloadingProgress",
    "updateDownloadFailed"};
const QStringList kSharedKeys = {
    "appTitle", "appSlogan", "tempStorage", "cancel", "userAgreement", "privacyPolicy", "retry",
    "selectWatchFolder", "confirm", "delete", "undo", "operationCol", "actionError", "actionMove", "actionCopy",
    "actionRename", "actionDelete", "actionUnzip", "actionCompress", "actionCreateDir", "actionVacuumDir",
    "actionDefault", "operationFailed", "ok", "eventDriven", "intervalMode", "calendarMode", "actTypeMove",
    "actTypeCopy", "actTypeDelete", "actTypeRename", "actTypeNewFolder", "actTypeUnzip", "actTypeCompress"};
const QStringList kRuleWizardKeys = {
    "ruleScope", "triggerCondition", "executeAction", "testAndSave", "wizDisabledNoDir", "wizDisabledNoCond",
    "wizDisabledNoAction", "wizDisabledNoName", "wizInvalidNoDir", "wizInvalidNoCond", "wizInvalidNoAction",
    "wizInvalidNoName", "ruleWizardTitle", "previousStep", "nextStep", "completeAndSave", "cannotSkip",
    "saveRuleTitle", "saveRuleDesc", "stash", "dontSave", "wizUnnamedRule", "cannotSaveRule", "iSee",
    "condition", "wizPreviewRule", "ruleDesc", "ruleNameLabel", "ruleNameHint", "wizFuncDesc",
    "wizFuncDescHint", "wizTestPreview", "runMatchPreview", "addMonitorDirFirst", "wizSaveHint",
    "wizFeedback", "wizNotifyError", "wizNotifyErrorRequired", "wizNotifySuccess", "wizNotifySound",
    "previewRuleMatch", "previewFailed", "previewResult", "previewMatchCount", "wizResultLimit",
    "previewNoMatch", "triggerMode", "organizeFolder", "includeSubfolders", "addFolderHint", "addFolder",
    "presetDownloads", "presetDesktop", "presetDocuments", "presetPictures", "presetVideos", "presetMusic",
    "presetWeChat", "presetWeCom", "presetQQ", "presetDingTalk", "presetFeishu", "dirNotExist",
    "dropToAddFolder", "partialAddSuccess", "addedFoldersIgnoredFiles", "cannotAdd", "onlyFolderSupported",
    "hint", "folderAlreadyInList", "eventDrivenDesc", "intervalModeDesc", "scheduledTriggerDesc", "whenLabel",
    "newFileEnter", "fileModified", "waitLabel", "secondsThenTrigger", "debounceHint", "everyPrefix",
    "minutesUnit", "hoursUnit", "scheduleHint", "daysUnit", "weeksUnit", "monthsUnit", "weekdayMon",
    "weekdayTue", "weekdayWed", "weekdayThu", "weekdayFri", "weekdaySat", "weekdaySun", "monthDayLabel",
    "timeLabel", "nextTriggerNotSet", "nextTriggerAt", "logicAnd", "logicOr", "toggleAndOr", "noConditions",
    "noConditionsHint", "addCondition", "addSubGroup", "timeToday", "timeYesterday", "timeOneWeekAgo",
    "timeOneMonthAgo", "timeThreeMonthsAgo", "timeHalfYearAgo", "timeOneYearAgo", "timeDaysAgo", "sizeEmpty",
    "sizeFragment", "deletedCondition", "undoBtn", "condTypeName", "condTypeExt", "condTypeSize",
    "condTypeCtime", "condTypeMtime", "condTypeFileAttributes", "condTypeContentKeyword",
    "condTypePathExclude", "opEquals", "opNotEquals", "opContains", "opNotContains", "opStartsWith",
    "opEndsWith", "opRegex", "opGreaterThan", "opLessThan", "opBefore", "opAfter", "actTypeMoveDesc",
    "actTypeCopyDesc", "actTypeDeleteDesc", "actTypeRenameDesc", "actTypeNewFolderDesc", "actTypeUnzipDesc",
    "actTypeCompressDesc", "actTypeFileAttr", "actTypeFileAttrDesc", "actTypeLabel", "actSummaryMoveTo",
    "actSummaryCopyTo", "actSummaryNotSpecified", "actSummaryNewName", "actVarOrigNameLabel",
    "actSummaryExtractTo", "actSummaryTargetDir", "actSummaryCurFolder", "actSummaryCompressTo",
    "actSummaryDeleteMode", "actSummaryShred", "actSummaryRecycleBin", "actSummaryCreateDir",
    "actSummaryUnnamedFolder", "actAttrReadOnly", "actAttrHidden", "actAttrAdd", "actAttrRemove",
    "actAttrNotConfigured", "actAttrModify", "actPipelineTitle", "actPipelineDesc", "actPipelineEmpty",
    "actEditTooltip", "actDeleteTooltip", "actBlocked", "actFlowEnd", "actCleanup", "actAddAction",
    "actDeleted"};

const QStringList kRuleWorkspaceKeys = {
    "executionRules", "conditionTemplate", "actionTemplate", "commonDirectories", "fileTypeGroups", "watchdog",
    "rule", "protectionRules", "directCreate", "createFromCloud", "manageCloudRules", "uploadAll",
    "ruleNameCol", "descriptionCol", "noRulesConfigured", "startAutomation", "disabledRules", "dragToSort",
    "noDesc", "executeNow", "pushToCloud", "editRule", "copyRule", "deleteRule", "disableRule",
    "enableRuleNow", "monitorLabel", "noDir", "andOthers", "actionLabel", "steps", "noCondition",
    "confirmDeleteRuleTitle", "ruleWillBeDeleted", "pushSuccess", "pushFailed", "thDir", "thActions",
    "thCondName", "thActionName", "thDesc", "noCommonDirs", "noCommonDirsHint", "dropToAddDir",
    "dropFolderOnly", "dropFolderOnlyDesc", "addedDirs", "openDir", "openDirFailed", "openDirError",
    "dirNotExist", "uploadToCloud", "edit", "copyConfig", "noCondTemplates", "noCondHint",
    "dialogDeleteConditionTemplate", "dialogDeleteConditionTemplateDesc", "copySuffix", "dialogCopySuccess",
    "dialogCopyConditionDesc", "uploadSuccess", "uploadFailed", "condUploaded", "actionUploaded",
    "condUploadError", "actionUploadError", "dirUploaded", "dirUploadError", "incompleteConfig",
    "cyclicRiskDetected", "targetDir", "cyclicRiskDesc", "continueExecution", "confirmExecution",
    "willExecuteRule", "executeActionConfirm", "execute", "executing", "executionComplete", "successCount",
    "failedCount", "noMatchedFiles"};
const QStringList kRuleLibraryKeys = {
    "wdIntroTitle", "wdIntroDesc", "thNature", "thType", "thTarget", "wdWhitelist", "wdBlacklist",
    "wdFileFeature", "wdSystemNoUpload", "wdSystemNoCopy", "wdSystemNoEdit", "wdSystemNoDelete",
    "wdUploadToCloud", "copy", "dialogDeleteWatchdogRule", "dialogDeleteWatchdogRuleDesc", "watchdogUploaded",
    "wdAddTitle", "wdEditTitle", "wdNature", "wdBlacklistLabel", "wdWhitelistLabel", "wdDimension",
    "wdDirPath", "wdMonitorDir", "wdMatchFeature", "wdDirPlaceholder", "wdRuleDesc", "wdRuleDescPlaceholder",
    "wdEnableNow", "abandon", "wdSave", "wdTargetRequired", "ftgDropIdle", "ftgDropActive", "ftgDropHint",
    "add", "ftgAddExtCount", "ftgInputFirst", "noCustomGroup", "noCustomGroupHint", "thGroupName",
    "thExtensions", "copiedAs", "dialogDeleteFileGroup", "dialogDeleteFileGroupDesc", "fileTypeUploaded",
    "fileTypeUploadError", "ftgNewTitle", "ftgEditTitle", "ftgGroupName", "ftgGroupNameHint", "ftgAddedCount",
    "ftgExtLabel", "ftgExtHint", "discard", "ftgSaveGroup", "ftgNameRequired", "ftgExtRequired",
    "ftgSelectExt", "ftgScanCount", "ftgDeselectAll", "ftgSelectAll", "ftgFileCount", "ftgAddCount",
    "noCloudRules", "cloudRulesHint", "selectedCount", "downloadToLocal", "selectRule", "downloadSuccess",
    "downloadFailed", "confirmDeleteCloudRule", "dialogDeleteCloudRuleDesc", "deleteCloudSuccess",
    "deleteCloudFailed", "confirmBatchDelete", "batchDeleteCount", "batchDeleteResult", "batchDownloadResult",
    "uploadAllLoginRequired", "uploadingAll", "uploadAllEmpty", "uploadAllPartial", "uploadAllSuccess",
    "groupExists", "groupExistsDesc", "dirExists", "dirExistsDesc"};
const QStringList kAccountPageKeys = {
    "agreeToTerms", "continueWithWechat", "registerMethod", "wechat", "google", "back", "logout", "deleteAccount",
    "registerTime", "accountTip", "remove", "confirmDelete", "exitApp", "minimize", "deviceManagement", "lastLogin",
    "currentDevice", "loadingDevices", "confirmRemoveDevice", "removeDeviceWarning", "removeDeviceFailed",
    "logoutTitle", "logoutMessage", "deleteAccountTitle", "deleteAccountWarning", "deleteAccountDataLoss",
    "allRulesDeleted", "dataCannotRecover", "deleteAccountConfirmPrompt", "deleteFailed"};
const QStringList kSettingsPageKeys = {
    "appearanceSettings", "colorMode", "followSystem", "lightMode", "darkMode", "languageSelection",
    "simplifiedChinese", "notificationSettings", "notificationLevel", "allOperations", "errorsOnly", "neverNotify",
    "sidebarSettings", "sidebarWidth", "currentWidth", "systemSettings", "autoStart", "autoStartDesc", "aboutTitle",
    "thirdPartyLicense", "sevenZipNotice"};
const QStringList kAgentPageKeys = {
    "agentWhatIsTitle", "agentWhatIsDesc", "agentScenarioTitle", "agentScenario1", "agentScenario2",
    "agentScenario3", "agentHowToTitle", "agentHowToStep1", "agentHowToStep2", "agentCopyPromptTitle",
    "agentCopyPromptDesc", "agentCopyPromptBtn", "agentCopied", "agentPrerequisites"};
const QStringList kAnnouncementPageKeys = {"publishTime", "loadFailed", "noAnnouncements", "announcementPlaceholder"};
const QStringList kFeedbackPageKeys = {
    "feedbackTitle", "feedbackLoginRequired", "feedbackEmpty", "feedbackCreate", "feedbackTitleLabel",
    "feedbackTitlePlaceholder", "feedbackContentLabel", "feedbackContentPlaceholder", "feedbackDetail",
    "feedbackNotFound", "feedbackStatusPending", "feedbackStatusReplied", "feedbackStatusAccepted",
    "feedbackStatusClosed", "feedbackAdmin", "feedbackYou", "feedbackReplyPlaceholder", "feedbackImagesLabel",
    "feedbackAddImages", "feedbackDeleteTitle", "feedbackDeleteConfirm", "submit", "send"};
const QStringList kRunLogKeys = {
    "executionTime", "ruleName", "file", "changeDetail", "action", "manage", "noRunLog", "undone",
    "actionRollback", "errPathNotFound", "errAccessDenied", "errAlreadyExists", "errDiskFull",
    "errCrossDevice", "errDirectoryNotEmpty", "errUnknown", "clear", "logRuleNameHint", "logFileNameHint",
    "status", "logActionTypeAll", "logStatusAll", "logStatusSuccess", "logStatusFail", "filterLabel",
    "logStartDate", "totalRecords", "filtered", "rawLogCount", "logSuccessCount", "logFailCount", "export",
    "refresh", "clearLog", "perPage", "confirmClearLog", "clearLogWarning", "selectExportDir",
    "exportSuccess", "logsExportedTo",
};
const QStringList kDashboardKeys = {
    "dashTotalTitle", "dashTotalFiles", "dashTodayTitle", "dashTodayFiles", "dashActiveRules",
    "dashActiveRulesCount", "dashSuccessRate", "dashQuickActions", "dashNewRule", "dashTempStorage",
    "dashViewAllLogs", "dashRecentActivity", "dashNoActivity", "actionForceRemoveReadOnly",
};
const QStringList kTempStorageKeys = {
    "focusMode", "focusModeDesc", "taskNameHint", "resetToDefault", "tempFolderCreated",
    "whichFoldersToWatch", "desktop", "downloads", "watchScopeHint", "startOrganizing",
    "tempStorageStartFailed", "activeTaskExists", "wizDisabledNoDir", "hotkeyLabel", "hotkeyNotSet",
    "hotkeySet", "hotkeyHint", "hotkeyUnavailable", "hotkeySetting", "hotkeyDialogHint", "storageInProgress",
    "monitoringAndStoring", "runningStatus", "endTask", "storageFilesCount", "storageSize", "watchDirsLabel",
    "watchScope", "storageLocation", "unknownPath", "openFolder", "endStorageFileCount",
    "moveToRecycleBinLabel", "moveToRecycleBinHint", "endAndMoveToRecycleBin", "aboutTempStorage",
    "tempStorageDesc1", "tempStorageDesc2",
};

const QStringList kRuleEditorKeys = {
    "condTypeExtDesc", "condTypeNameDesc", "condTypeSizeDesc", "condTypeMtimeDesc", "condTypeCtimeDesc",
    "condTypeContentKeywordDesc", "condTypeFileAttributesDesc", "condTypePathExcludeDesc", "opEqualsDesc",
    "opNotEqualsDesc", "opContainsDesc", "opNotContainsDesc", "opStartsWithDesc", "opEndsWithDesc",
    "opRegexDesc", "opGreaterThanDesc", "opLessThanDesc", "opBeforeDesc", "opAfterDesc", "extGroupImages",
    "extGroupDocs", "extGroupVideo", "extGroupAudio", "extGroupArchive", "extGroupInstaller", "nameOnlyHint",
    "nameTextOnlyHint", "regexPlaceholder", "keywordPlaceholder", "valuePlaceholder", "writeWithDeepSeek",
    "regexTutorial", "pathExcludeHint", "pathExcludePlaceholder", "pathExcludeBrowse",
    "pathExcludeDialogTitle", "newGroup", "groupNamePlaceholder", "condExtInputHint", "addBtn", "closeBtn",
    "sizeInputPlaceholder", "timeRelative", "timeSpecificDate", "timeInputDays", "timeDaysAgoSuffix",
    "timeInputDate", "timeNote", "timeCommonOptions", "ckPlaceholder", "ckHint", "ckCount", "attrReadOnly",
    "attrHidden", "attrYes", "attrNo", "attrHint", "actPreviewFile", "actVarYearLabel", "actVarMonthLabel",
    "actVarDayLabel", "actVarDateLabel", "actVarTimeLabel", "actVarParentDirLabel", "actPreviewDir",
    "actVarCounterLabel", "actVarQuarterLabel", "actVarExtLabel", "actPresetByYearMonth",
    "actPresetByQuarter", "actPresetByType", "actPresetByDate", "actPresetByYearMonthDay", "actTargetDir",
    "actSelectFolder", "actConflictTitle", "actConflictRename", "actConflictNotMove", "actConflictOverwrite",
    "actConflictSkipDesc", "actConflictOverwriteDesc", "actSubPathToggle", "actSubPathHint",
    "actSubPathNaming", "actCleanEmpty", "actRecentDirs", "actPreview", "actPresetDatePrefix",
    "actPresetProjectSuffix", "actPresetFullStd", "actCaseNone", "actCaseLower", "actCaseUpper",
    "actRegexLabel", "actRegexExample", "actNameTemplate", "actCaseLabel", "actPresetMonthly",
    "actPresetDaily", "actPresetProject", "actNewFolderTarget", "actNewFolderParent", "actPresetScene",
    "actNewFolderName", "actNewFolderAutoCreate", "actUnzipTarget", "actUnzipCurrent", "actUnzipCustom",
    "actUnzipCustomDesc", "actUnzipSelectPath", "actUnzipPost", "actUnzipKeep", "actUnzipDelete",
    "actUnzipDeleteDesc", "actUnzipSmartWrap", "actBtnConfirmContinue", "actCompressFormat", "actCompressZip",
    "actCompressZipOnly", "actCompressDupRename", "actCompressDeleteOrig", "actDeleteMethod",
    "actDeleteRecycle", "actDeletePermanent", "actDeletePermanentDesc", "tabFromTemplate", "tabManual",
    "tipMultiSelect", "panelSelectCondType", "panelSelectOp", "panelSelectFileType", "panelSelectKeyword",
    "panelEditValue", "tipPrevStep", "tipConfirm", "tipCancel", "templateParseFailed",
    "templateParseFailedDesc", "actTabTemplate", "actTabManual", "actBtnCancel", "actBtnReselect",
    "actPrevStep", "actBtnConfirm", "actConflictRenameDesc", "actUnzipCurrentDesc", "actUnzipKeepDesc",
    "actDeleteRecycleDesc",
    "actPresetProjectSuffixValue", "actRegexPatternHint", "actRegexReplaceHint",
};

const QStringList kRuleTemplateWizardKeys = {
    "tplCondNewTitle", "tplCondEditTitle", "tplActionNewTitle", "tplActionEditTitle", "tplName",
    "tplNameHintCond", "tplNameHintAction", "tplDetail", "tplDetailHint", "tplCondConfig",
    "tplCondToggleHint", "tplCondCount", "saveTemplate", "tplNameRequired", "tplCondRequired",
    "tplActionRequired", "tplNameEmpty", "tplCondMinOne", "tplCondTypeEmpty", "tplCondOpEmpty",
    "tplCondValEmpty", "tplActionMinOne", "tplActionNeedDest", "tplActionMove", "tplActionCopy",
    "tplActionNeedRename", "templateIncomplete", "templateIncompleteItems",
};

// Placeholders the key list names; "shareText" carries the web site's address, which is a
// setting, as "{siteUrl}".
const QList<QPair<QString, QSet<QString>>> kPlaceholders = {
    {"version", {"version"}},
    {"newVersionAvailable", {"version"}},
    {"newVersionWithDate", {"version", "date"}},
    {"downloadingProgress", {"percent"}},
    {"shareText", {"siteUrl"}},
    {"andOthers", {"count"}},
    {"ruleWillBeDeleted", {"name"}},
    {"addedDirs", {"n"}},
    {"openDirError", {"e"}},
    {"dialogDeleteConditionTemplateDesc", {"name"}},
    {"copySuffix", {"name"}},
    {"ftgAddExtCount", {"n"}},
    {"copiedAs", {"name"}},
    {"dialogDeleteFileGroupDesc", {"name"}},
    {"fileTypeUploadError", {"e"}},
    {"ftgScanCount", {"total", "selected"}},
    {"batchDeleteResult", {"success", "fail"}},
    {"uploadAllSuccess", {"rules", "conditions", "actions", "groups", "dirs", "watchdogs"}},
    {"dialogCopyConditionDesc", {"name", "copyName"}},
    {"condUploadError", {"e"}},
    {"actionUploadError", {"e"}},
    {"dirUploadError", {"e"}},
    {"willExecuteRule", {"name"}},
    {"successCount", {"count"}},
    {"failedCount", {"count"}},
    {"ruleWizardTitle", {"step"}},
    {"previewMatchCount", {"count"}},
    {"addedFoldersIgnoredFiles", {"dirCount", "fileCount"}},
    {"nextTriggerAt", {"time"}},
    {"timeDaysAgo", {"n"}},
    {"deletedCondition", {"name"}},
    {"ckCount", {"n"}},
    {"templateParseFailedDesc", {"error"}},
    {"actDeleted", {"name"}},
    {"currentWidth", {"width"}},
    {"publishTime", {"date"}},
    // The 7-Zip notice's rights line and site, read from the installed package's copyright file.
    {"sevenZipNotice", {"copyright", "site"}},
};

QSet<QString> placeholdersOf(const QString &text) {
    QSet<QString> names;
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
    for (const auto &match : placeholder.globalMatch(text)) {
        names.insert(match.captured(1));
    }
    return names;
}

TEST(AppLocalizations, TheTellingRows) {
    const AppLocalizations zh("zh");
    const AppLocalizations en("en");
    EXPECT_EQ(zh.t("appTitle"), "羽沼");
    EXPECT_EQ(en.t("appTitle"), "Quillmarsh");
    EXPECT_EQ(en.t("appSlogan"), "Every file finds its rightful place");
    EXPECT_EQ(zh.t("newVersionAvailable", {{"version", "1.2.3"}}), "V1.2.3");
    EXPECT_EQ(en.t("newVersionAvailable", {{"version", "1.2.3"}}), "V1.2.3");
    EXPECT_EQ(en.t("newVersionWithDate", {{"version", "2.0.0"}, {"date", "2024-05-01"}}), "V2.0.0   2024-05-01");
    EXPECT_EQ(zh.t("cancel"), "取消");
    EXPECT_EQ(en.t("ok"), "OK");
    EXPECT_EQ(zh.t("shareText", {{"siteUrl", "https://x.invalid"}}).split('\n').size(), 4);
    EXPECT_TRUE(en.t("shareText", {{"siteUrl", "https://x.invalid"}}).endsWith("\nhttps://x.invalid"));
}

TEST(AppLocalizations, AMissingKeyOrLanguageShowsTheKey) {
    for (const char *key : {"loading", "varCreateDate"}) {
        EXPECT_EQ(AppLocalizations("zh").t(key), key);
        EXPECT_EQ(AppLocalizations("en").t(key), key);
    }
    EXPECT_EQ(AppLocalizations("fr").t("appTitle"), "appTitle");
}

TEST(AppLocalizations, ArgumentsReplaceInTheOrderGiven) {
    TempFolder folder;
    folder.write("t.json", R"({"pair": {"zh": "{a}-{b}-{a}", "en": "{a} {missing}"}})");
    const TextTables tables(folder.path());
    const AppLocalizations zh("zh", &tables);
    EXPECT_EQ(zh.t("pair", {{"a", "{b}"}, {"b", "x"}}), "x-x-x");
    EXPECT_EQ(zh.t("pair", {{"b", "x"}, {"a", "{b}"}}), "{b}-x-{b}");
    EXPECT_EQ(zh.t("pair", {{"a", "1"}, {"unused", "2"}}), "1-{b}-1");
    EXPECT_EQ(AppLocalizations("en", &tables).t("pair", {{"a", "1"}}), "1 {missing}");
}

TEST(AppLocalizations, WithoutAnInterfaceTheTextsAreChinese) {
    QObject outsideTheInterface;
    EXPECT_FALSE(AppLocalizations::of(&outsideTheInterface).has_value());
    EXPECT_EQ(AppLocalizationsExtension::l10n(&outsideTheInterface).languageCode(), "zh");
    EXPECT_EQ(AppLocalizationsExtension::t(nullptr, "confirm"), "确认");
}

TEST(TextTables, BothLanguagesHoldTheSameKeysWithTheSamePlaceholders) {
    const auto *zh = TextTables::instance().table("zh");
    const auto *en = TextTables::instance().table("en");
    ASSERT_TRUE(zh && en);
    EXPECT_EQ(QSet<QString>(zh->keyBegin(), zh->keyEnd()), QSet<QString>(en->keyBegin(), en->keyEnd()));
    for (auto entry = zh->begin(); entry != zh->end(); ++entry) {
        EXPECT_EQ(placeholdersOf(entry.value()), placeholdersOf(en->value(entry.key()))) << entry.key().toStdString();
    }
    for (const auto &[key, names] : kPlaceholders) {
        EXPECT_EQ(placeholdersOf(zh->value(key)), names) << key.toStdString();
    }
}

TEST(TextTables, HoldEveryKeyOfTheFilledAreasAndNoOther) {
    const auto *zh = TextTables::instance().table("zh");
    ASSERT_TRUE(zh);
    QSet<QString> known;
    for (const QStringList *area : {&kShellKeys, &kSharedKeys, &kRuleWorkspaceKeys, &kRuleWizardKeys,
                                    &kRuleLibraryKeys, &kAccountPageKeys, &kSettingsPageKeys, &kAgentPageKeys,
                                    &kAnnouncementPageKeys, &kFeedbackPageKeys, &kRunLogKeys,
                                    &kDashboardKeys, &kTempStorageKeys, &kRuleEditorKeys, &kRuleTemplateWizardKeys}) {
        known += QSet<QString>(area->begin(), area->end());
    }
    for (const QString &key : known) {
        EXPECT_TRUE(zh->contains(key)) << key.toStdString();
        EXPECT_FALSE(zh->value(key).isEmpty()) << key.toStdString();
    }
    for (auto key = zh->keyBegin(); key != zh->keyEnd(); ++key) {
        EXPECT_TRUE(known.contains(*key)) << "not on the key list: " << key->toStdString();
    }
}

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
    for (const auto &c : cases) {
        EXPECT_EQ(pickLanguageCode(c.chosen, c.system), c.expected) << c.system.join(",").toStdString();
    }
}

} // namespace
