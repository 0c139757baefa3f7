/*
 * Holds the navigation state of the workspace page: the current tab, its popup menu and the
 * wizards with the item each one edits. A menu choice runs through chooseEntry, which closes the
 * popup and then opens a wizard, starts the upload or signals the page to act. Opening a wizard
 * only records its target and emits a change signal; the fill methods later hand that target to
 * the drawer's own state. A target taken from the cloud is held as a whole Rule beside the uuid,
 * and the plain open and close methods drop it so that it cannot leak into the next opening.
 */
#include "presentation/rule_workspace/rule_engine_shell_page_state.h"

#include "core/detached_task.h"
#include "presentation/templates_and_cloud/condition_template_wizard_drawer_state.h"
#include "presentation/rule_wizard/rule_wizard_drawer_state.h"

#include <QVariantMap>

#include <array>

namespace quillmarsh {

namespace {

// One row per tab; the pointers refer to string literals, so they stay valid for the whole run.
struct TabFacts {
    const char *labelKey;
    const char *glyph;
    const char *addLabelKey;
    bool offersCloudTemplates;
};

// The row number is the tab number. The two tip tables below follow the same order, and
// chooseEntry tests tab numbers directly, so moving a row means changing all of them. A row left
// out would still compile and leave null keys at the end.
const std::array<TabFacts, RuleEngineShellPageState::kTabCount> kTabs{{
    {"executionRules", "play", "rule", true},
    {"conditionTemplate", "filter", "conditionTemplate", true},
    {"actionTemplate", "flash", "actionTemplate", true},
    {"commonDirectories", "folder", "commonDirectories", false},
    {"fileTypeGroups", "category", "fileTypeGroups", false},
    {"watchdog", "security", "protectionRules", true},
}};

// Rows may differ in length: the last tab has four tips, the others three.
const std::array<QStringList, RuleEngineShellPageState::kTabCount> kChineseTips{{
    {"拖拽左侧序号可调整规则执行优先级，序号越小越先执行。", "禁用的规则不参与自动整理，统一显示在列表底部。",
     "规则按启用 → 禁用分组排列，组内可自由拖拽排序。"},
    {"条件模板将常用筛选条件打包复用，减少规则配置中的重复填写。", "支持文件类型、大小、日期、名称模式等多种条件自由组合。",
     "复制现有模板可快速创建变体，适合批量管理相似规则。"},
    {"动作模板将常用操作打包复用，如移动到指定目录、重命名等。", "模板可在规则配置中直接选用，一条规则可组合多个动作。",
     "编辑模板不会影响已引用该模板的历史规则。"},
    {"常用目录作为规则的快捷目标，避免每次手动输入路径。", "直接拖拽文件夹到列表即可添加，支持一键打开目录。",
     "推荐添加常用的归档目标，如“下载”、“图片”、“文档”等。"},
    {"文件类型分组按扩展名归类，如“图片文件”= .jpg .png .gif。", "拖拽文件自动提取扩展名，拖拽文件夹可扫描并批量选择。",
     "分组可在规则的条件配置中直接引用，实现按类型归类文件。"},
    {"硬编码底线（根路径、AppData）始终生效，白名单无法覆盖根路径，但可覆盖 AppData。",
     "可配置规则的优先级：白名单 > 系统黑名单 > 用户黑名单。",
     "系统黑名单规则由云端下发，不可编辑；用户可自行添加黑名单和白名单规则。",
     "白名单规则可放行指定路径，使自动整理规则能够操作该目录下的文件。"},
}};

const std::array<QStringList, RuleEngineShellPageState::kTabCount> kEnglishTips{{
    {"Drag the left index to reorder rules. Lower index runs first.",
     "Disabled rules are skipped and grouped at the bottom.", "Rules are grouped into enabled / disabled sections."},
    {"Condition templates package common filters for reuse across rules.",
     "Supports file type, size, date, name pattern and more.",
     "Copy a template to quickly create variants for similar rules."},
    {"Action templates package common operations like move, rename, etc.",
     "Templates can be directly selected in rule configuration.",
     "Editing a template does not affect existing rules that reference it."},
    {"Common directories serve as quick targets for rules.", "Drag a folder onto the list to add it. One-click to open.",
     "Recommended: add frequently used archive destinations."},
    {"File type groups categorize files by extension, e.g. \"Images\" = .jpg .png .gif.",
     "Drop files to extract extensions, drop folders to scan and batch select.",
     "Groups can be referenced in rule conditions to sort by file type."},
    {"Hardcoded baselines (root paths, AppData) are always active. Whitelist cannot override root paths but can "
     "override AppData.",
     "Configurable rule priority: Whitelist > System Blacklist > User Blacklist.",
     "System blacklist rules are synced from cloud and read-only. Users can add their own blacklist and whitelist rules.",
     "Whitelist rules can unblock specific paths, allowing auto-sort rules to operate on files in those directories."},
}};

// The id doubles as the translation key of the label, so an entry cannot be renamed without
// changing both its text key and the comparisons in chooseEntry.
QVariantMap menuItem(const char *id, const char *glyph) {
    return {{"kind", "item"}, {"id", id}, {"labelKey", id}, {"glyph", glyph}};
}

QVariantMap divider() {
    return {{"kind", "divider"}};
}

} // namespace

void RuleEngineShellPageState::setCurrentTab(int tab) {
    // Keeps currentTab_ within 0 to 5, on which the unguarded kTabs.at(currentTab_) lookups rely;
    // at() would throw otherwise. Setting the present tab again emits nothing, which also ends
    // two-way binding loops.
    if (tab < 0 || tab >= kTabCount || tab == currentTab_) {
        return;
    }
    currentTab_ = tab;
    Q_EMIT currentTabChanged();
}

QVariantList RuleEngineShellPageState::tabs() {
    QVariantList list;
    for (const TabFacts &tab : kTabs) {
        list.append(QVariantMap{{"labelKey", tab.labelKey}, {"glyph", tab.glyph}});
    }
    return list;
}

QString RuleEngineShellPageState::addButtonLabelKey() const {
    return QString::fromLatin1(kTabs.at(currentTab_).addLabelKey);
}

QVariantList RuleEngineShellPageState::menuEntries() const {
    QVariantList entries{menuItem("directCreate", "add")};
    // For the folder and file type tabs this entry is missing, which leaves five menu rows,
    // dividers included, instead of six.
    if (kTabs.at(currentTab_).offersCloudTemplates) {
        entries.append(menuItem("createFromCloud", "cloudDownload"));
    }
    entries << divider() << menuItem("manageCloudRules", "cloud") << divider() << menuItem("uploadAll", "cloudUpload");
    return entries;
}

// Unlike the current tab, this number comes straight from the caller, so it is checked here and an
// unknown tab gets an empty list.
QStringList RuleEngineShellPageState::tips(int tab, const QString &languageCode) {
    if (tab < 0 || tab >= kTabCount) {
        return {};
    }
    return languageCode == QLatin1String("zh") ? kChineseTips.at(tab) : kEnglishTips.at(tab);
}

// With a window 1000 wide, a button at left 900 and bottom 40 gives 900 + 200 > 1000, so the popup
// lies at 792, 44. A button at left 800 just fits, since 1000 is not greater than 1000, and keeps
// its edge.
QPointF RuleEngineShellPageState::menuPosition(double buttonLeft, double buttonBottom, double windowWidth) {
    const double left = buttonLeft + kMenuWidth > windowWidth ? windowWidth - kMenuWidth - kMenuMargin : buttonLeft;
    return {left, buttonBottom + kMenuGap};
}

QStringList RuleEngineShellPageState::overlayOrder() {
    return {"ruleWizard",         "actionTemplateWizard", "conditionTemplateWizard", "protectionWizard",
            "cloudRulesDrawer",   "groupEditor",          "cloudWatchdogDrawer",     "cloudConditionDrawer",
            "cloudActionDrawer",  "cloudFileTypeDrawer",  "cloudCommonDirDrawer"};
}

void RuleEngineShellPageState::openMenu() {
    isMenuOpen_ = true;
    Q_EMIT menuChanged();
}

// Signals only on a real change, so chooseEntry can call it whether or not the popup is open.
void RuleEngineShellPageState::dismissMenu() {
    if (isMenuOpen_) {
        isMenuOpen_ = false;
        Q_EMIT menuChanged();
    }
}

// The order of the tests matters: the upload is the same on every tab, the protection tab is
// caught before the general test for tabs from 4 on, and what remains is "directCreate" on tabs 0
// to 3. On tab 4 "directCreate" goes out as reservedEntryChosen(4, "directCreate"), on tab 3 it
// asks for a folder.
void RuleEngineShellPageState::chooseEntry(const QString &entryId) {
    dismissMenu();
    if (entryId == QLatin1String("uploadAll")) {
        // The upload is a coroutine that outlasts this call, so it is detached rather than
        // awaited; its outcome reaches the page as a notice.
        startDetached(QStringLiteral("RuleEngineShellPage"), uploadAll());
        return;
    }
    if (entryId == QLatin1String("directCreate") && currentTab_ == 5) {
        // Stays set until clearProtectionAddRequest, so a protection list that looks at it later
        // than the signal still finds the request.
        protectionAddRequested_ = true;
        Q_EMIT protectionAddRequestChanged();
        return;
    }
    if (entryId != QLatin1String("directCreate") || currentTab_ >= 4) {
        Q_EMIT reservedEntryChosen(currentTab_, entryId);
        return;
    }
    switch (currentTab_) {
    case 0:
        openRuleWizard(QString(), 0, false);
        break;
    case 1:
        openConditionWizard(QString());
        break;
    case 2:
        openActionWizard(QString());
        break;
    // Only tab 3 gets here, as higher tabs have returned above.
    default:
        Q_EMIT pickCommonDirRequested();
        break;
    }
}

void RuleEngineShellPageState::openRuleWizard(const QString &uuid, int step, bool isCopy) {
    // Without this, ruleWizardFromCloud would stay true and the wizard would be filled with an
    // earlier cloud rule instead of the one named by uuid.
    ruleWizardCloudRule_.reset();
    ruleWizardOpen_ = true;
    ruleWizardUuid_ = uuid;
    ruleWizardStep_ = step;
    ruleWizardIsCopy_ = isCopy;
    Q_EMIT ruleWizardChanged();
}

// All fields are set before the one signal, so bindings that read several of them on it see a
// consistent set.
void RuleEngineShellPageState::openRuleWizardFromCloud(const Rule &rule) {
    ruleWizardOpen_ = true;
    ruleWizardUuid_.clear();
    ruleWizardStep_ = 0;
    ruleWizardIsCopy_ = false;
    ruleWizardCloudRule_ = rule;
    Q_EMIT ruleWizardChanged();
}

// False means that nothing was opened, because the object is no rule wizard state or no cloud rule
// is held. The held rule is not used up: it stays until the wizard is closed or opened on a listed
// rule.
bool RuleEngineShellPageState::fillRuleWizardFromCloud(QObject *wizard) const {
    auto *state = qobject_cast<RuleWizardDrawerState *>(wizard);
    if (!state || !ruleWizardCloudRule_) {
        return false;
    }
    state->open(ruleWizardCloudRule_, 0, false);
    return true;
}

void RuleEngineShellPageState::closeRuleWizard() {
    ruleWizardCloudRule_.reset();
    ruleWizardOpen_ = false;
    ruleWizardUuid_.clear();
    ruleWizardStep_ = 0;
    ruleWizardIsCopy_ = false;
    Q_EMIT ruleWizardChanged();
}

// Drops only the condition template; an action wizard and its template are left alone, though both
// kinds share one change signal.
void RuleEngineShellPageState::openConditionWizard(const QString &uuid) {
    conditionWizardTemplate_.reset();
    conditionWizardOpen_ = true;
    conditionWizardUuid_ = uuid;
    Q_EMIT templateWizardsChanged();
}

void RuleEngineShellPageState::openActionWizard(const QString &uuid) {
    actionWizardTemplate_.reset();
    actionWizardOpen_ = true;
    actionWizardUuid_ = uuid;
    Q_EMIT templateWizardsChanged();
}

void RuleEngineShellPageState::clearProtectionAddRequest() {
    if (protectionAddRequested_) {
        protectionAddRequested_ = false;
        Q_EMIT protectionAddRequestChanged();
    }
}

void RuleEngineShellPageState::openConditionWizardWith(const Rule &cloudTemplate) {
    conditionWizardOpen_ = true;
    // This uuid alone would not do for filling the wizard, as the template is not stored in the
    // library yet; the whole template is kept next to it.
    conditionWizardUuid_ = cloudTemplate.uuid;
    conditionWizardTemplate_ = cloudTemplate;
    Q_EMIT templateWizardsChanged();
}

void RuleEngineShellPageState::openActionWizardWith(const Rule &cloudTemplate) {
    actionWizardOpen_ = true;
    actionWizardUuid_ = cloudTemplate.uuid;
    actionWizardTemplate_ = cloudTemplate;
    Q_EMIT templateWizardsChanged();
}

void RuleEngineShellPageState::fillTemplateWizard(QObject *wizard, QObject *library) const {
    auto *state = qobject_cast<TemplateWizardDrawerState *>(wizard);
    if (!state) {
        return;
    }
    // Both wizard kinds share one base state, so the concrete class decides. Whatever is not the
    // condition wizard counts as the action wizard.
    const bool isCondition = qobject_cast<ConditionTemplateWizardDrawerState *>(wizard) != nullptr;
    // The cloud template wins over the uuid, which is why openConditionWizard and openActionWizard
    // must reset it.
    const std::optional<Rule> &fromCloud = isCondition ? conditionWizardTemplate_ : actionWizardTemplate_;
    if (fromCloud) {
        state->open(fromCloud);
    } else {
        state->openListed(library, isCondition ? conditionWizardUuid_ : actionWizardUuid_);
    }
}

// Closes both kinds at once, whichever was open, and signals once.
void RuleEngineShellPageState::closeTemplateWizards() {
    conditionWizardTemplate_.reset();
    actionWizardTemplate_.reset();
    conditionWizardOpen_ = false;
    conditionWizardUuid_.clear();
    actionWizardOpen_ = false;
    actionWizardUuid_.clear();
    Q_EMIT templateWizardsChanged();
}

} // namespace quillmarsh
