#pragma once

#include "data/models/rule.h"
#include "presentation/templates_and_cloud/cloud_drawer_state.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillmarsh {

class RuleViewModel;
class UserViewModel;

// The rule workspace page: six tabs, the help tips and add menu of the current tab, where a
// popup menu lies, and which editor is open on which item. Nothing of it is stored.
class RuleEngineShellPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString addButtonLabelKey READ addButtonLabelKey NOTIFY currentTabChanged)
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY currentTabChanged)
    Q_PROPERTY(bool isMenuOpen READ isMenuOpen NOTIFY menuChanged)
    Q_PROPERTY(QStringList overlayOrder READ overlayOrder CONSTANT)
    Q_PROPERTY(bool ruleWizardOpen READ ruleWizardOpen NOTIFY ruleWizardChanged)
    Q_PROPERTY(QString ruleWizardUuid READ ruleWizardUuid NOTIFY ruleWizardChanged)
    Q_PROPERTY(int ruleWizardStep READ ruleWizardStep NOTIFY ruleWizardChanged)
    Q_PROPERTY(bool ruleWizardIsCopy READ ruleWizardIsCopy NOTIFY ruleWizardChanged)
    Q_PROPERTY(bool conditionWizardOpen READ conditionWizardOpen NOTIFY templateWizardsChanged)
    Q_PROPERTY(QString conditionWizardUuid READ conditionWizardUuid NOTIFY templateWizardsChanged)
    Q_PROPERTY(bool actionWizardOpen READ actionWizardOpen NOTIFY templateWizardsChanged)
    Q_PROPERTY(QString actionWizardUuid READ actionWizardUuid NOTIFY templateWizardsChanged)
    Q_PROPERTY(QObject *ruleViewModel READ ruleViewModelObject WRITE setRuleViewModelObject NOTIFY sourcesChanged)
    Q_PROPERTY(QObject *userViewModel READ userViewModelObject WRITE setUserViewModelObject NOTIFY sourcesChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY sourcesChanged)
    // "Create New" on the protection tab: the protection list opens the wizard a frame later.
    Q_PROPERTY(bool protectionAddRequested READ protectionAddRequested NOTIFY protectionAddRequestChanged)
    // The rule wizard edits a rule made from a cloud rule template, not yet stored.
    Q_PROPERTY(bool ruleWizardFromCloud READ ruleWizardFromCloud NOTIFY ruleWizardChanged)
public:
    static constexpr int kTabCount = 6;
    static constexpr double kMenuWidth = 200;
    static constexpr double kMenuMargin = 8;
    static constexpr double kMenuGap = 4;

    explicit RuleEngineShellPageState(QObject *parent = nullptr) : QObject(parent) {}

    int currentTab() const { return currentTab_; }
    void setCurrentTab(int tab);
    // Each {"labelKey", "glyph"}, in tab order.
    static QVariantList tabs();
    QString addButtonLabelKey() const;
    // The current tab's entries: {"kind": "item", "id", "labelKey", "glyph"} or {"kind": "divider"}.
    QVariantList menuEntries() const;
    // The help tips of a tab: the Chinese ones for "zh", the English ones for any other code.
    Q_INVOKABLE static QStringList tips(int tab, const QString &languageCode);
    // Where a popup under an add button lies: 4 below it, at its left edge unless that would
    // pass the window's right edge, then 208 before that edge.
    Q_INVOKABLE static QPointF menuPosition(double buttonLeft, double buttonBottom, double windowWidth);
    // Bottom to top: the order in which the page stacks its editors and drawers.
    static QStringList overlayOrder();

    bool isMenuOpen() const { return isMenuOpen_; }
    Q_INVOKABLE void openMenu();
    Q_INVOKABLE void dismissMenu();
    // Closes the popup, then does what the entry of the current tab does.
    Q_INVOKABLE void chooseEntry(const QString &entryId);

    bool ruleWizardOpen() const { return ruleWizardOpen_; }
    QString ruleWizardUuid() const { return ruleWizardUuid_; }
    int ruleWizardStep() const { return ruleWizardStep_; }
    bool ruleWizardIsCopy() const { return ruleWizardIsCopy_; }
    // An empty uuid opens the wizard on a new rule.
    Q_INVOKABLE void openRuleWizard(const QString &uuid, int step, bool isCopy);
    Q_INVOKABLE void closeRuleWizard();
    bool ruleWizardFromCloud() const { return ruleWizardCloudRule_.has_value(); }
    // A cloud rule template chosen in select mode: the wizard opens at step 0 on the rule made
    // from it (no edited rule, no copy); nothing is stored before the wizard's save.
    void openRuleWizardFromCloud(const Rule &rule);
    // Opens the rule wizard drawer's state (a RuleWizardDrawerState) on that cloud-made rule.
    Q_INVOKABLE bool fillRuleWizardFromCloud(QObject *wizard) const;

    bool conditionWizardOpen() const { return conditionWizardOpen_; }
    QString conditionWizardUuid() const { return conditionWizardUuid_; }
    bool actionWizardOpen() const { return actionWizardOpen_; }
    QString actionWizardUuid() const { return actionWizardUuid_; }
    Q_INVOKABLE void openConditionWizard(const QString &uuid);
    Q_INVOKABLE void openActionWizard(const QString &uuid);
    Q_INVOKABLE void closeTemplateWizards();
    // A cloud template chosen in select mode: its wizard opens on the template made from it, which
    // keeps the cloud id as uuid and is stored only by the wizard's save.
    void openConditionWizardWith(const Rule &cloudTemplate);
    void openActionWizardWith(const Rule &cloudTemplate);
    // The template the open wizard was given from the cloud, none when it edits a listed one.
    const std::optional<Rule> &conditionWizardTemplate() const { return conditionWizardTemplate_; }
    const std::optional<Rule> &actionWizardTemplate() const { return actionWizardTemplate_; }
    // Opens a template wizard's state (condition or action) on the cloud template given for its
    // kind, else on the template of the open uuid in the library list ("" for a new one).
    Q_INVOKABLE void fillTemplateWizard(QObject *wizard, QObject *library) const;
    // A cloud item chosen in select mode: the template wizards open on it here; every kind then
    // reports cloudItemSelected (the page closes the drawer, a protection rule opens its wizard).
    void openWizardOnCloudItem(const QString &dataType, const Rule &chosen);

    bool protectionAddRequested() const { return protectionAddRequested_; }
    Q_INVOKABLE void clearProtectionAddRequest();

    void setRuleViewModel(RuleViewModel *model);
    void setUserViewModel(UserViewModel *model);
    QString language() const { return language_; }
    void setLanguage(const QString &language);
    // Uploads every library item of the signed-in user, one batch per kind, then one notice.
    QCoro::Task<void> uploadAll();
    // Sets a cloud drawer up for the data type ("rule_template" or a library kind) and mode.
    Q_INVOKABLE void configureCloudDrawer(CloudDrawerState *drawer, const QString &dataType, bool selectMode);

Q_SIGNALS:
    void currentTabChanged();
    void menuChanged();
    void ruleWizardChanged();
    void templateWizardsChanged();
    void protectionAddRequestChanged();
    // The common folders list opens its folder picker.
    void pickCommonDirRequested();
    // An entry whose editor or drawer fills a place the page reserves (the file type and
    // protection editors, the cloud drawers, the upload of all items): tab and entry id.
    void reservedEntryChosen(int tab, const QString &entryId);
    void sourcesChanged();
    // An info bar of the page: severity "info", "success", "warning" or "error".
    // A notice with a non-empty key replaces the one shown under the same key.
    void notice(const QString &severity, const QString &title, const QString &content, const QString &key);
    // A cloud download stored an item of the data type: its list reads again.
    void cloudItemStored(const QString &dataType);
    // Select mode: the drawer of the data type closes and its wizard opens, in the same update;
    // for protection rules the values are the wizard's ("target", "nature", ...), for the other
    // kinds the page state already holds the chosen item.
    void cloudItemSelected(const QString &dataType, const QVariantMap &values);

private:
    QObject *ruleViewModelObject() const;
    void setRuleViewModelObject(QObject *model);
    QObject *userViewModelObject() const;
    void setUserViewModelObject(QObject *model);
    QString text(const QString &key, const QVariantMap &arguments = {}) const;

    QPointer<RuleViewModel> rules_;
    QPointer<UserViewModel> user_;
    QString language_;
    int currentTab_ = 0;
    bool isMenuOpen_ = false;
    bool ruleWizardOpen_ = false;
    QString ruleWizardUuid_;
    int ruleWizardStep_ = 0;
    bool ruleWizardIsCopy_ = false;
    bool conditionWizardOpen_ = false;
    QString conditionWizardUuid_;
    bool actionWizardOpen_ = false;
    QString actionWizardUuid_;
    bool protectionAddRequested_ = false;
    std::optional<Rule> ruleWizardCloudRule_;
    std::optional<Rule> conditionWizardTemplate_;
    std::optional<Rule> actionWizardTemplate_;
};

} // namespace quillmarsh
