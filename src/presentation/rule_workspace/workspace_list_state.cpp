/*
 * Gives the workspace lists their shared texts, notices and dialogs. A question posted through ask
 * gets an id, a queued signal takes it to the page, and answerDialog uses that id to find the
 * waiting coroutine and resume it on a later turn of the event loop. Modal and result dialogs draw
 * ids from the same counter but leave no entry in pending_, so an answer to one of them does
 * nothing.
 */
#include "presentation/rule_workspace/workspace_list_state.h"

#include "core/error_text.h"

#include <utility>

namespace quillmarsh {

WorkspaceListState::WorkspaceListState(QObject *parent) : QAbstractListModel(parent) {}

void WorkspaceListState::setLanguage(const QString &language) {
    if (language_ == language) {
        return;
    }
    language_ = language;
    Q_EMIT languageChanged();
    // An empty list has no last row: index(rowCount() - 1) would be index(-1), which is invalid.
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
}

QString WorkspaceListState::text(const QString &key, const TextArguments &arguments) const {
    if (language_.isEmpty()) {
        return AppLocalizationsExtension::t(this, key, arguments);
    }
    return AppLocalizations(language_).t(key, arguments);
}

int WorkspaceListState::postRequest(const QVariantMap &request) {
    const int id = nextDialogId_++;
    // Queued, so that a synchronous answer finds the question already awaited.
    QMetaObject::invokeMethod(
        this, [this, id, request] { Q_EMIT dialogRequested(id, request); }, Qt::QueuedConnection);
    return id;
}

void PendingDialogAnswer::answer(const QVariant &value) {
    value_ = value;
    // Not inside the page's call: the awaiting coroutine may go on to close the page.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Scheduled before resuming, since the coroutine may destroy this object and no member
            // may be touched after that.
            deleteLater();
            resumeAwaiting();
        },
        Qt::QueuedConnection);
}

void PendingDialogAnswer::resumeAwaiting() {
    // Taken first: the resumed coroutine may end the list, and with it this question.
    if (const std::coroutine_handle<> awaiting = std::exchange(awaiting_, {})) {
        awaiting.resume();
    }
}

QCoro::Task<QVariant> WorkspaceListState::ask(QVariantMap request) {
    auto *pending = new PendingDialogAnswer(this);
    const int id = postRequest(request);
    // Inserting after postRequest is in time, because the request signal waits for the event loop.
    pending_.insert(id, pending);
    const QVariant value = co_await pending->answered();
    co_return value;
}

int WorkspaceListState::showModal(QVariantMap request) {
    request.insert(QStringLiteral("modal"), true);
    return postRequest(request);
}

void WorkspaceListState::closeDialog(int id) {
    // Queued like the request, so the box never closes before it opened.
    QMetaObject::invokeMethod(this, [this, id] { Q_EMIT dialogClosed(id); }, Qt::QueuedConnection);
}

void WorkspaceListState::answerDialog(int id, const QVariant &value) {
    // take removes the entry, so a second answer with the same id, like an unknown id, yields a
    // null pointer and is ignored.
    const QPointer<PendingDialogAnswer> pending = pending_.take(id);
    if (pending) {
        pending->answer(value);
    }
}

void WorkspaceListState::setBusyItem(std::optional<QString> item, int busyRole) {
    busyItem_ = std::move(item);
    Q_EMIT busyItemChanged();
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {busyRole});
    }
}

void WorkspaceListState::showOperationFailed(const QString &error) {
    showNotice(QStringLiteral("error"), text("operationFailed"), error);
}

bool WorkspaceListState::runGuarded(const std::function<void()> &step) {
    try {
        step();
        return true;
    } catch (...) {
        // The error can be read only while the handler is active, so its text is taken here.
        showOperationFailed(errorText(std::current_exception()));
        return false;
    }
}

void WorkspaceListState::showNotice(const QString &severity, const QString &title, const QString &content,
                                    const QVariantMap &action) {
    Q_EMIT notice(severity, title, content, action);
}

} // namespace quillmarsh
