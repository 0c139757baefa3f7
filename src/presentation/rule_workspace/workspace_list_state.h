#pragma once

#include "l10n/app_localizations.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <coroutine>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace quillmarsh {

// One open question of a list, awaited once and answered once. A child of its list: when the list
// goes with the question still open, the question goes too and answers the coroutine awaiting it, so
// that coroutine finishes and frees its frame; by then the list is gone, and a QPointer to it reads
// null.
class PendingDialogAnswer : public QObject {
    Q_OBJECT
public:
    explicit PendingDialogAnswer(QObject *parent) : QObject(parent) {}
    ~PendingDialogAnswer() override { resumeAwaiting(); }

    // Resumes the awaiting coroutine with the answer on the loop's next turn, then goes.
    void answer(const QVariant &value);

    // What co_await takes: the answer, once given or once the question goes.
    struct Awaiter {
        PendingDialogAnswer *question;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiting) noexcept { question->awaiting_ = awaiting; }
        QVariant await_resume() const { return question->value_; }
    };
    Awaiter answered() { return Awaiter{this}; }

private:
    void resumeAwaiting();

    QVariant value_;
    std::coroutine_handle<> awaiting_;
};

// What the workspace lists share: texts in the page's language, notices (the page shows them as
// info bars) and dialogs the page shows and answers by id. A dialog request holds "title",
// "content", "lines", "confirmText", "cancelText" (empty: one button), "style" ("normal",
// "danger"), "titleGlyph", "maxWidth" and "modal" (a progress box nobody answers).
class WorkspaceListState : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    explicit WorkspaceListState(QObject *parent = nullptr);

    QString language() const { return language_; }
    void setLanguage(const QString &language);

    // The answer of the dialog with this id: true (confirm), false (cancel), or nothing.
    Q_INVOKABLE void answerDialog(int id, const QVariant &value);

Q_SIGNALS:
    void languageChanged();
    // severity "info", "success", "warning" or "error"; an action {"glyph", "uuid", "step"}
    // puts a button on the bar that opens the rule wizard at that step.
    void notice(const QString &severity, const QString &title, const QString &content, const QVariantMap &action);
    void dialogRequested(int id, const QVariantMap &request);
    void dialogClosed(int id);
    void busyItemChanged();

protected:
    QString text(const QString &key, const TextArguments &arguments = {}) const;
    // Shows the dialog and answers what the person chose (an invalid value when it was closed).
    // Also answers when the list goes before the person did: a caller checks a QPointer to the
    // list before it uses the list again.
    QCoro::Task<QVariant> ask(QVariantMap request);
    // A dialog nobody answers, closed by closeDialog.
    int showModal(QVariantMap request);
    // A dialog whose answer nobody awaits (a result with one button).
    void showResult(const QVariantMap &request) { postRequest(request); }
    void closeDialog(int id);
    void showNotice(const QString &severity, const QString &title, const QString &content,
                    const QVariantMap &action = {});
    // The operationFailed error bar with the error's text.
    void showOperationFailed(const QString &error);
    // Runs a step of the store or a service; an error it raises shows the operationFailed bar
    // and answers false.
    bool runGuarded(const std::function<void()> &step);
    // The item whose upload runs, or none: one upload at a time per list.
    const std::optional<QString> &busyItem() const { return busyItem_; }
    // Marks the item (none: idle) and redraws the rows' busy role.
    void setBusyItem(std::optional<QString> item, int busyRole);

private:
    int postRequest(const QVariantMap &request);

    QString language_;
    int nextDialogId_ = 1;
    QHash<int, QPointer<PendingDialogAnswer>> pending_;
    std::optional<QString> busyItem_;
};

} // namespace quillmarsh
