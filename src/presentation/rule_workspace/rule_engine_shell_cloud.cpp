// The page's sources, its cloud drawers and its upload of every library item.
#include "presentation/rule_workspace/rule_engine_shell_page_state.h"

#include "l10n/app_localizations.h"
#include "presentation/templates_and_cloud/cloud_rules_drawer.h"
#include "presentation/templates_and_cloud/library_upload_all.h"
#include "presentation/rule_workspace/watchdog_view_state.h"
#include "presentation/templates_and_cloud/workspace_cloud_sources.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"
#include "services/library/cloud_payloads.h"

namespace quillmarsh {

// Upcasts to QObject for the property system, which knows the model classes only through this
// type.
QObject *RuleEngineShellPageState::ruleViewModelObject() const {
    return rules_;
}

// The cast yields null for a null pointer and for an object of another class, so either one clears
// the source instead of leaving the former model in place.
void RuleEngineShellPageState::setRuleViewModelObject(QObject *model) {
    setRuleViewModel(qobject_cast<RuleViewModel *>(model));
}

QObject *RuleEngineShellPageState::userViewModelObject() const {
    return user_;
}

void RuleEngineShellPageState::setUserViewModelObject(QObject *model) {
    setUserViewModel(qobject_cast<UserViewModel *>(model));
}

// Signals even when the same model is set again. The model is held by a QPointer, which turns null
// by itself when the model is destroyed; no sourcesChanged goes out then, so rules_ has to be
// tested at its use.
void RuleEngineShellPageState::setRuleViewModel(RuleViewModel *model) {
    rules_ = model;
    Q_EMIT sourcesChanged();
}

void RuleEngineShellPageState::setUserViewModel(UserViewModel *model) {
    user_ = model;
    Q_EMIT sourcesChanged();
}

void RuleEngineShellPageState::setLanguage(const QString &language) {
    language_ = language;
    Q_EMIT sourcesChanged();
}

// A language set on the page wins; only while language_ is empty is the text looked up through
// this object. Arguments pass through toString(), so a number such as 3 arrives as "3".
QString RuleEngineShellPageState::text(const QString &key, const QVariantMap &arguments) const {
    TextArguments pairs;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        pairs.append({argument.key(), argument.value().toString()});
    }
    return language_.isEmpty() ? AppLocalizationsExtension::t(this, key, pairs) : AppLocalizations(language_).t(key, pairs);
}

QCoro::Task<void> RuleEngineShellPageState::uploadAll() {
    // Needs a user model and a uid; without either the coroutine ends after one warning, which has
    // an empty key and so replaces no other notice.
    if (!user_ || !user_->uid()) {
        Q_EMIT notice(QStringLiteral("warning"), text("uploadFailed"), text("uploadAllLoginRequired"), QString());
        co_return;
    }
    // The page can be destroyed while the upload is suspended, and the coroutine does not keep it
    // alive. After the co_await, this may be used only once self has proved non-null.
    QPointer<RuleEngineShellPageState> self(this);
    // The progress notice and the result share this key, so the result takes the place of
    // "uploading" instead of appearing beside it.
    const QString uploadKey = QStringLiteral("uploadAll");
    Q_EMIT notice(QStringLiteral("info"), QString(), text("uploadingAll"), uploadKey);
    QCoro::Task<UploadAllCounts> running = uploadAllLibraryItems(rules_);
    const UploadAllCounts counts = co_await std::move(running);
    if (!self) {
        co_return;
    }
    // The outcome is chosen from the counts as keys, not finished texts; they are translated here,
    // in the language the page has after the upload.
    const QVariantMap shown = uploadAllNotice(counts);
    Q_EMIT notice(shown.value("severity").toString(), text(shown.value("titleKey").toString()),
                  text(shown.value("textKey").toString(), shown.value("arguments").toMap()), uploadKey);
}

// The template wizards are opened before the signal, so a listener that closes the drawer on it
// already finds the chosen item in the page state.
void RuleEngineShellPageState::openWizardOnCloudItem(const QString &dataType, const Rule &chosen) {
    if (dataType == cloud_payloads::kConditionTemplate) {
        openConditionWizardWith(chosen);
    } else if (dataType == cloud_payloads::kActionTemplate) {
        openActionWizardWith(chosen);
    }
    // A protection rule is not kept in the page state: its wizard values travel in the signal
    // itself. The other kinds send an empty map.
    const bool isProtection = dataType == cloud_payloads::kWatchdogUserRule;
    Q_EMIT cloudItemSelected(dataType, isProtection ? watchdogWizardValues(chosen) : QVariantMap());
}

void RuleEngineShellPageState::configureCloudDrawer(CloudDrawerState *drawer, const QString &dataType,
                                                    bool selectMode) {
    if (!drawer) {
        return;
    }
    // Resolved once per call: the title is a finished text, so a language change reaches it only
    // through another call.
    const AppLocalizations texts = language_.isEmpty() ? AppLocalizationsExtension::l10n(this) : AppLocalizations(language_);
    const QString title = texts.t(selectMode ? "createFromCloud" : "manageCloudRules");
    // The callbacks below may run after the page is gone, so they capture this guarded pointer and
    // test it instead of capturing this.
    QPointer<RuleEngineShellPageState> self(this);
    if (dataType == cloud_payloads::kRuleTemplate) {
        // Rule templates need the rule model; without one the drawer is left as it was.
        if (rules_) {
            CloudRulesDrawer::configure(
                *drawer, selectMode, *rules_, [self](const Rule &rule) {
                    if (self) {
                        self->openRuleWizardFromCloud(rule);
                        Q_EMIT self->cloudItemSelected(cloud_payloads::kRuleTemplate, {});
                    }
                },
                texts);
        }
        return;
    }
    WorkspaceCloudHooks hooks;
    // Asked at call time rather than captured, so a change of user after this setup is seen. A
    // missing page, user or uid gives an empty owner.
    hooks.owner = [self] { return self && self->user_ ? self->user_->uid().value_or(QString()) : QString(); };
    hooks.reload = [self](const QString &kind) {
        if (self) {
            Q_EMIT self->cloudItemStored(kind);
        }
    };
    hooks.warn = [self](const QString &warningTitle, const QString &warningText) {
        if (self) {
            Q_EMIT self->notice(QStringLiteral("warning"), warningTitle, warningText, QString());
        }
    };
    hooks.select = [self](const QString &kind, const Rule &chosen) {
        if (self) {
            self->openWizardOnCloudItem(kind, chosen);
        }
    };
    drawer->configure(workspaceCloudSource(dataType, hooks, texts), selectMode, title);
}

} // namespace quillmarsh
