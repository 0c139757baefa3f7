/*
 * Backs the list of protection rules, turns the wizard's result maps into stored rules and keeps
 * the protection check in step with them. An account change or a tool event leads to a reload,
 * which reads the rows for ownerId_ in storedRows. Page calls start detached coroutines that first
 * pass listedUserRule, so read-only rules are left alone, and then store through changeRules or
 * changeStored. A separate small state, addRequested_ and waitingForFrame_, holds back the wizard
 * of a new rule until a frame has been drawn.
 */
#include "presentation/rule_workspace/watchdog_view_state.h"

#include "core/detached_task.h"
#include "presentation/rule_workspace/current_library.h"
#include "presentation/rule_workspace/resource_library_validation_service.h"
#include "presentation/shell/first_frame_watch.h"
#include "presentation/view_models/user_view_model.h"
#include "services/library/cloud_payloads.h"
#include "services/protection/watchdog_service.h"

#include <QDebug>
#include <QQuickWindow>
#include <QUuid>

#include <functional>
#include <memory>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("WatchdogView");

// What the tool layer announces when it changed the protection rules.
const QStringList kProtectionRuleEvents = {
    QStringLiteral("watchdog.rules.created"), QStringLiteral("watchdog.rules.updated"),
    QStringLiteral("watchdog.rules.deleted"), QStringLiteral("watchdog.rules.toggled")};

// Tests for "not user" and not for one system level, so a further level would be read-only as
// well.
bool isReadOnly(const Rule &rule) {
    return rule.watchdogLevel != WatchdogLevel::user;
}

ValidationStatus statusOf(const Rule &rule) {
    return ResourceLibraryValidationService::instance().validateWatchdogRule(rule);
}

void logListing(const QList<Rule> &rules) {
    qDebug().noquote() << "=== Watchdog Rules ===";
    for (const Rule &rule : rules) {
        // The three-argument arg fills the places in one pass, so a percent sign inside a uuid
        // isn't taken for another place.
        qDebug().noquote() << QStringLiteral("%1: level=%2, isSystem=%3")
                                  .arg(rule.uuid, enumName(rule.watchdogLevel),
                                       isReadOnly(rule) ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

// The wizard's result map written into the rule.
void applyWizardResult(Rule &rule, const QVariantMap &result) {
    // A missing key gives an empty string, so target and description end up set but empty, not
    // unset.
    rule.target = result.value("target").toString();
    // Only the exact word "Whitelist" makes a whitelist; a missing or differently spelled value
    // falls back to blacklist. The type works the same way: "Dir" is a folder, while "dir" or
    // nothing is a file.
    rule.watchdogNature = result.value("nature").toString() == QLatin1String("Whitelist") ? WatchdogNature::whitelist
                                                                                         : WatchdogNature::blacklist;
    rule.watchdogType = result.value("type").toString() == QLatin1String("Dir") ? WatchdogType::dir : WatchdogType::file;
    rule.description = result.value("desc").toString();
    // A map without isEnabled switches the rule on, also when an existing rule was off before.
    rule.isEnabled = result.contains("isEnabled") ? result.value("isEnabled").toBool() : true;
    rule.updatedAt = DateTime::now();
}

} // namespace

WatchdogViewState::WatchdogViewState(QObject *parent)
    : RecordListState(parent), user_(this, [this](const QString &uid) { onUserChanged(uid); }),
      toolEvents_(this, kProtectionRuleEvents, [this] { reload(); }) {}

QObject *WatchdogViewState::userViewModelObject() const {
    return user_.model();
}

void WatchdogViewState::setUserViewModelObject(QObject *model) {
    setUserViewModel(qobject_cast<UserViewModel *>(model));
}

// Null unbinds the follower; an object of another type set through the property arrives here as
// null and does the same.
void WatchdogViewState::setUserViewModel(UserViewModel *model) {
    if (model) {
        user_.bind(model);
    } else {
        user_.unbind();
    }
    Q_EMIT sourcesChanged();
}

void WatchdogViewState::onUserChanged(const QString &uid) {
    // The owner must be set before the load, since storedRows reads with it.
    ownerId_ = uid;
    loadRules();
}

QHash<int, QByteArray> WatchdogViewState::roleNames() const {
    return {{UuidRole, "uuid"},           {IsWhitelistRole, "isWhitelist"}, {IsDirRole, "isDir"},
            {TargetRole, "target"},       {DescriptionRole, "description"}, {IsEnabledRole, "isEnabled"},
            {IsReadOnlyRole, "isReadOnly"}, {StatusValidRole, "statusValid"}, {StatusTipRole, "statusTip"},
            {IsUploadingRole, "isUploading"}};
}

QVariant WatchdogViewState::data(const QModelIndex &index, int role) const {
    const Rule *row = rowOf(index);
    if (!row) {
        return {};
    }
    const Rule &rule = *row;
    switch (role) {
    case UuidRole:
        return rule.uuid;
    case IsWhitelistRole:
        return rule.watchdogNature == WatchdogNature::whitelist;
    case IsDirRole:
        return rule.watchdogType == WatchdogType::dir;
    case TargetRole:
        return rule.target.value_or(QString());
    case DescriptionRole:
        return rule.description.value_or(QString());
    case IsEnabledRole:
        return rule.isEnabled;
    case IsReadOnlyRole:
        return isReadOnly(rule);
    case StatusValidRole:
        // The rule is validated anew for this role and again for the tip, so neither can show an
        // outdated result after a reload.
        return statusOf(rule) == ValidationStatus::valid;
    case StatusTipRole:
        return ResourceLibraryValidationService::getStatusMessage(statusOf(rule), rule.target.value_or(QString()));
    case IsUploadingRole:
        return busyItem() == rule.uuid;
    default:
        return {};
    }
}

// The gate for changing a rule: none for an unlisted uuid and for a read-only rule alike. What it
// returns is a copy, so callers can edit it without touching the shown row.
std::optional<Rule> WatchdogViewState::listedUserRule(const QString &uuid) const {
    std::optional<Rule> rule = listedRow(uuid);
    return rule && !isReadOnly(*rule) ? rule : std::nullopt;
}

QList<Rule> WatchdogViewState::storedRows() {
    QList<Rule> read = currentLibrary().getWatchdogRules(ownerId_);
    logListing(read);
    return read;
}

QCoro::Task<void> WatchdogViewState::changeRules(std::function<void()> change) {
    QCoro::Task<bool> changing = changeStored(std::move(change));
    // The cache is dropped after the store has succeeded. Dropped earlier, it could be filled
    // again with the old rules; after a failed store the cached rules still hold.
    if (co_await changing) {
        WatchdogService::instance().invalidateCache();
    }
}

QCoro::Task<void> WatchdogViewState::addOrUpdateItem(std::optional<QString> uuid, QVariantMap result) {
    std::optional<Rule> rule = uuid ? listedUserRule(*uuid) : std::nullopt;
    // A given uuid that can't be edited ends here. Without this test, saving to a deleted or
    // system rule would fall through and create a new one.
    if (uuid && !rule) {
        co_return;
    }
    if (!rule) {
        // Identity, owner and level are set for a new rule alone; an edited one keeps its uuid and
        // id, and applyWizardResult touches neither.
        rule = Rule();
        rule->kind = RuleKind::watchdog;
        rule->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        rule->uid = ownerId_;
        rule->watchdogLevel = WatchdogLevel::user;
        rule->name = QString();
    }
    applyWizardResult(*rule, result);
    // The lambda refers to the local rule, so the task is awaited before the frame goes.
    QCoro::Task<void> saving = changeRules([&rule] { currentLibrary().saveWatchdogRule(*rule); });
    co_await saving;
}

QCoro::Task<void> WatchdogViewState::setEnabled(QString uuid, bool enabled) {
    std::optional<Rule> rule = listedUserRule(uuid);
    if (!rule) {
        co_return;
    }
    rule->isEnabled = enabled;
    // Held in a named function because both branches run the same save and differ in whether the
    // protection cache is reset afterwards.
    const std::function<void()> save = [&rule] { currentLibrary().saveWatchdogRule(*rule); };
    if (enabled) {
        // Switched on, the rule guards from the answer on, the batched renames under way included.
        QCoro::Task<void> switchingOn = changeRules(save);
        co_await switchingOn;
        co_return;
    }
    // Switched off, it stays in force until the protection check next reads the rules: the safe
    // direction needs no reset.
    QCoro::Task<bool> switchingOff = changeStored(save);
    co_await switchingOff;
}

QCoro::Task<void> WatchdogViewState::confirmAndDelete(QString uuid) {
    // The rule is copied before the question, so its id is at hand after the answer even if the
    // list was reloaded meanwhile.
    const std::optional<Rule> rule = listedUserRule(uuid);
    if (!rule) {
        co_return;
    }
    const QString title = text("dialogDeleteWatchdogRule");
    const QString content = text("dialogDeleteWatchdogRuleDesc");
    const bool confirmed = co_await confirmDeletion(title, content);
    if (confirmed) {
        QCoro::Task<void> deleting = changeRules([&rule] { currentLibrary().deleteWatchdogRule(rule->id); });
        co_await deleting;
    }
}

QCoro::Task<void> WatchdogViewState::upload(QString uuid) {
    return uploadRow(listedUserRule(uuid), IsUploadingRole, cloud_payloads::kWatchdogUserRule,
                     cloud_payloads::watchdogRulePayload,
                     {QStringLiteral("uploadFailed"), QString(), QStringLiteral("uploadSuccess"),
                      QStringLiteral("watchdogUploaded")},
                     [this] {
                         // An upload doesn't pass through changeRules, so the cache reset and the
                         // reload are done here.
                         WatchdogService::instance().invalidateCache();
                         reload();
                     });
}

void WatchdogViewState::saveWizardResult(const QString &uuid, const QVariantMap &result) {
    // The page has no way to pass "none", so an empty uuid stands for it and leads to a new rule.
    startDetached(kTag, addOrUpdateItem(uuid.isEmpty() ? std::nullopt : std::optional<QString>(uuid), result));
}

void WatchdogViewState::switchRule(const QString &uuid, bool enabled) {
    startDetached(kTag, setEnabled(uuid, enabled));
}

void WatchdogViewState::deleteRule(const QString &uuid) {
    startDetached(kTag, confirmAndDelete(uuid));
}

void WatchdogViewState::uploadRule(const QString &uuid) {
    startDetached(kTag, upload(uuid));
}

void WatchdogViewState::editRule(const QString &uuid) {
    // Read-only rules aren't held back here; addOrUpdateItem ignores a save to one. An empty uuid,
    // as frameDrawn passes, asks for a new rule.
    Q_EMIT openWizardRequested(uuid, false);
}

void WatchdogViewState::copyRule(const QString &uuid) {
    // Nothing is stored yet: a copy comes about when the wizard's result is saved.
    Q_EMIT openWizardRequested(uuid, true);
}

void WatchdogViewState::setAddRequested(bool requested) {
    if (requested == addRequested_) {
        return;
    }
    addRequested_ = requested;
    // Turning the request off doesn't cancel a wait. After on and then off before a frame,
    // addRequested_ is false but waitingForFrame_ is still true, so the next frame opens the
    // wizard.
    waitingForFrame_ = waitingForFrame_ || requested;
    Q_EMIT addRequestChanged();
}

void WatchdogViewState::frameDrawn() {
    if (!waitingForFrame_) {
        return;
    }
    // Cleared before the signals, so a handler that calls frameDrawn again, or a second frame,
    // doesn't open the wizard twice.
    waitingForFrame_ = false;
    Q_EMIT addRequestChanged();
    editRule(QString());
    // Comes last, so the wizard has been asked for when the page clears its flag; that clearing
    // sets addRequested_ to false and starts no new wait.
    Q_EMIT addRequestHandled();
}

// Does nothing unless a request is already waiting, so addRequested has to be set first.
void WatchdogViewState::answerAfterNextFrame(QObject *window) {
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    if (!quickWindow || !waitingForFrame_) {
        return;
    }
    // The callback must reach the watch that is still being constructed, so both share this
    // holder, filled once the constructor returns. The QPointer inside doesn't own the watch, so
    // no ownership cycle arises.
    auto watch = std::make_shared<QPointer<QObject>>();
    *watch = new FirstFrameWatch(
        *quickWindow,
        [this, watch] {
            // The watch is deleted later, not at once, because it is still running this callback.
            frameDrawn();
            (*watch)->deleteLater();
        },
        this);
    // An idle window draws nothing by itself; this asks for the frame that the watch is waiting
    // for.
    quickWindow->update();
}

// The reverse of applyWizardResult: the keys and the words "Whitelist" and "Dir" must match in
// both, or an edit saved unchanged would alter the rule.
QVariantMap watchdogWizardValues(const Rule &rule) {
    return {{"target", rule.target.value_or(QString())},
            {"nature", rule.watchdogNature == WatchdogNature::whitelist ? "Whitelist" : "Blacklist"},
            {"type", rule.watchdogType == WatchdogType::dir ? "Dir" : "File"},
            {"desc", rule.description.value_or(QString())},
            {"isEnabled", rule.isEnabled}};
}

QVariantMap WatchdogViewState::wizardValues(const QString &uuid) const {
    // Uses listedRow and not listedUserRule, so the values of a read-only rule can be had too, as
    // a copy of one needs. An unlisted uuid, the empty one of a new rule included, gives an empty
    // map.
    const std::optional<Rule> rule = listedRow(uuid);
    return rule ? watchdogWizardValues(*rule) : QVariantMap();
}

} // namespace quillmarsh
