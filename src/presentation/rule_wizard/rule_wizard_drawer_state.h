#pragma once

#include "presentation/editor_parts/drawer_width.h"
#include "data/models/rule.h"
#include "presentation/rule_wizard/rule_wizard_content.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

#include <optional>

namespace quillmarsh {

class RuleActionStepState;
class RuleConditionStepState;
class RuleScopeStepState;
class RuleViewModel;
class UserViewModel;

// The answer of a save: stored, or the message the cannotSaveRule dialog shows (empty when the
// drawer went away meanwhile).
struct RuleWizardSaveAnswer {
    bool saved = false;
    QString message;
};

// The answer of a test run: the matching files (at most 20, in the order found), or the error
// that ended it.
struct RuleWizardPreviewAnswer {
    bool ok = true;
    QStringList matches;
    QString error;
};

// The editing state of the rule wizard drawer: the values of its four steps (scope, conditions,
// actions, settings with a test run), the step on show, its width, the gates between steps and
// the close check; the save and the test run. The steps' states are its children: it hands them
// its values and takes their reports back. Nothing is stored before the save.
class RuleWizardDrawerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentStep READ currentStep NOTIFY changed)
    Q_PROPERTY(double drawerWidth READ drawerWidth NOTIFY changed)
    Q_PROPERTY(QString ruleName READ ruleName WRITE setRuleName NOTIFY changed)
    Q_PROPERTY(QString ruleDescription READ ruleDescription WRITE setRuleDescription NOTIFY changed)
    Q_PROPERTY(QVariantList sourceFolders READ sourceFolders NOTIFY changed)
    Q_PROPERTY(bool errorAlert READ errorAlert NOTIFY changed)
    Q_PROPERTY(bool successNotify READ successNotify WRITE setSuccessNotify NOTIFY changed)
    Q_PROPERTY(bool successSound READ successSound WRITE setSuccessSound NOTIFY changed)
    Q_PROPERTY(bool bottomBarVisible READ bottomBarVisible NOTIFY changed)
    Q_PROPERTY(bool canProceed READ canProceedToNextStep NOTIFY changed)
    Q_PROPERTY(QString disabledReasonKey READ disabledReasonKey NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(QObject *scopeStep READ scopeStepObject CONSTANT)
    Q_PROPERTY(QObject *conditionStep READ conditionStepObject CONSTANT)
    Q_PROPERTY(QObject *actionStep READ actionStepObject CONSTANT)
    // Where the save stores and who is signed in; the interface hands in the root's models.
    Q_PROPERTY(QObject *ruleViewModel READ ruleViewModelObject WRITE setRuleViewModelObject NOTIFY changed)
    Q_PROPERTY(QObject *userViewModel READ userViewModelObject WRITE setUserViewModelObject NOTIFY changed)
public:
    static constexpr double kMinimumWidth = 520;
    static constexpr int kStepCount = 4;
    static constexpr int kPreviewLimit = 20;

    explicit RuleWizardDrawerState(QObject *parent = nullptr);
    ~RuleWizardDrawerState() override;

    // Opening: none for a new rule; a rule to edit, or the model of a copy. initialStep 1 to 3
    // opens that step, anything else step 0.
    void open(const std::optional<Rule> &rule, int initialStep, bool isCopy);
    Q_INVOKABLE void openNewRule();
    // The listed rule of the rule view model with that uuid; false when there is none.
    Q_INVOKABLE bool openRule(const QString &uuid, int initialStep);
    Q_INVOKABLE bool openCopy(const QString &uuid);

    int currentStep() const { return currentStep_; }
    double drawerWidth() const { return width_.value(); }
    const RuleWizardContent &content() const { return content_; }
    QString ruleName() const { return content_.ruleName; }
    QString ruleDescription() const { return content_.ruleDescription; }
    QVariantList sourceFolders() const { return content_.sourceFolders; }
    bool errorAlert() const { return content_.errorAlert; }
    bool successNotify() const { return content_.successNotify; }
    bool successSound() const { return content_.successSound; }
    bool conditionOverlayOpen() const { return conditionOverlayOpen_; }
    bool actionOverlayOpen() const { return actionOverlayOpen_; }
    bool bottomBarVisible() const;
    bool isBusy() const { return isBusy_; }
    void setRuleName(const QString &name);
    void setRuleDescription(const QString &description);
    void setSuccessNotify(bool on);
    void setSuccessSound(bool on);
    void setRuleViewModel(RuleViewModel *model);
    void setUserViewModel(UserViewModel *model);

    RuleScopeStepState *scopeStep() const { return scopeStep_; }
    RuleConditionStepState *conditionStep() const { return conditionStep_; }
    RuleActionStepState *actionStep() const { return actionStep_; }

    // Width: 70 % of the available width at the first layout (never below 520); a drag of the
    // handle by dx (leftwards negative) widens it by -dx within 520 and the available width.
    Q_INVOKABLE void layoutWidth(double available);
    Q_INVOKABLE void dragHandle(double dx, double available);

    // Gates: a step may be left forward when its part is there (conditions count their leaves).
    Q_INVOKABLE bool isStepValid(int step) const;
    bool canProceedToNextStep() const { return isStepValid(currentStep_); }
    Q_INVOKABLE static QString stepTitleKey(int step);
    QString disabledReasonKey() const;
    Q_INVOKABLE static QString stepInvalidKey(int step);
    // "done", "current" or "later" for a header mark.
    Q_INVOKABLE QString markState(int step) const;

    // The primary button on steps 0 to 2; leaving step 0 with no condition leaf asks the
    // condition step, after the next frame, to open a new condition (newConditionWanted).
    Q_INVOKABLE void goNext();
    Q_INVOKABLE void goBack();
    // A tap on a header mark: the refusal text key when a step behind fails its gate (the
    // cannotSkip dialog), else the empty text.
    Q_INVOKABLE QString tapStepMark(int step);

    // The close check: false when nothing was entered in a new rule (close at once).
    Q_INVOKABLE bool closeNeedsAsking() const;

    QCoro::Task<RuleWizardSaveAnswer> saveRule();
    bool isRuleConfigComplete() const;
    QCoro::Task<RuleWizardPreviewAnswer> previewRule();
    // For the interface: {saved, message} and {ok, matches, error}.
    Q_INVOKABLE QCoro::QmlTask saveRuleQml();
    Q_INVOKABLE QCoro::QmlTask previewRuleQml();

Q_SIGNALS:
    void changed();
    // The drawer left step 0 with no condition: the condition step opens a new condition once
    // the next frame is drawn.
    void newConditionWanted();

private:
    QObject *scopeStepObject() const;
    QObject *conditionStepObject() const;
    QObject *actionStepObject() const;
    QObject *ruleViewModelObject() const;
    QObject *userViewModelObject() const;
    void setRuleViewModelObject(QObject *model);
    void setUserViewModelObject(QObject *model);
    std::optional<Rule> listedRule(const QString &uuid) const;
    void connectSteps();
    void showStep(int step);
    void handStepsTheirValues();
    bool enteredNothing() const;
    Rule recordToSave(const QString &name) const;
    QString text(const QString &key) const;
    void setBusy(bool busy);

    RuleWizardContent content_;
    int currentStep_ = 0;
    DrawerWidth width_{0.7, kMinimumWidth, kMinimumWidth};
    bool conditionOverlayOpen_ = false;
    bool actionOverlayOpen_ = false;
    bool isBusy_ = false;
    std::optional<Rule> givenRule_;
    bool isCopy_ = false;
    RuleScopeStepState *scopeStep_ = nullptr;
    RuleConditionStepState *conditionStep_ = nullptr;
    RuleActionStepState *actionStep_ = nullptr;
    QPointer<RuleViewModel> ruleViewModel_;
    QPointer<UserViewModel> userViewModel_;
    QMetaObject::Connection userFollow_;
};

} // namespace quillmarsh
