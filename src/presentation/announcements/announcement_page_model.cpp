/*
 * Loads announcements in a coroutine, shows them one at a time and decides what a tapped link
 * does. load and showRecords both hand their list to show, which replaces the old one and returns
 * to the first entry; a failure goes to setFailed, which leaves the list as it was. The getters
 * for the current entry compute their texts from this state on each call, and changed is emitted
 * after each update of it.
 */
#include "presentation/announcements/announcement_page_model.h"

#include "core/detached_task.h"
#include "core/error_text.h"
#include "data/services/announcement_read_service.h"
#include "data/services/api/announcement_api.h"
#include "presentation/announcements/announcement_markdown.h"
#include "presentation/platform/url_opener.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("AnnouncementPage");
const QString kInternalScheme = QStringLiteral("app://");

QStringList idsOf(const QList<AnnouncementModel> &announcements) {
    QStringList ids;
    for (const AnnouncementModel &announcement : announcements) {
        ids.append(announcement.id);
    }
    return ids;
}

// The failure as the page shows it: the message of an error worded for people, as the
// announcement service words every failure, else the error's text.
QString failureText(const std::exception_ptr &error) {
    // An exception_ptr does not reveal its type, so it is thrown again and sorted by the catch
    // clauses.
    try {
        std::rethrow_exception(error);
    } catch (const PlainMessageError &worded) {
        return worded.message();
    } catch (...) {
        return errorText(error);
    }
}

} // namespace

AnnouncementPageModel::AnnouncementPageModel(QObject *parent) : QObject(parent) {}

QCoro::Task<void> AnnouncementPageModel::load() {
    // The model can be destroyed while the coroutine waits, so self is checked after a wait before
    // a member is touched.
    const QPointer<AnnouncementPageModel> self(this);
    isLoading_ = true;
    errorMessage_.clear();
    Q_EMIT changed();
    try {
        AnnouncementApi api;
        QCoro::Task<QList<AnnouncementModel>> fetching = api.getAnnouncements();
        const QList<AnnouncementModel> announcements = co_await std::move(fetching);
        if (!self) {
            co_return;
        }
        show(announcements);
        if (!announcements.isEmpty()) {
            // Marking follows show, so the list does not wait for it. On success nothing after
            // this wait touches the model, so self is not checked again there.
            QCoro::Task<void> marking = AnnouncementReadService::markMultipleAsRead(idsOf(announcements));
            co_await std::move(marking);
        }
    } catch (...) {
        const QString message = failureText(std::current_exception());
        if (self) {
            setFailed(message);
        }
    }
}

void AnnouncementPageModel::reload() {
    startDetached(kModule, load());
}

void AnnouncementPageModel::show(QList<AnnouncementModel> announcements) {
    announcements_ = std::move(announcements);
    isLoading_ = false;
    errorMessage_.clear();
    // Starting over at 0 keeps the index from pointing past the end of a shorter new list.
    currentIndex_ = 0;
    Q_EMIT changed();
}

void AnnouncementPageModel::setFailed(const QString &message) {
    isLoading_ = false;
    errorMessage_ = message;
    Q_EMIT changed();
}

void AnnouncementPageModel::setCurrentIndex(int index) {
    // With an empty list count is 0, so every index is refused; an unchanged index returns without
    // a signal.
    if (index < 0 || index >= count() || index == currentIndex_) {
        return;
    }
    currentIndex_ = index;
    Q_EMIT changed();
}

void AnnouncementPageModel::showRecords(const QVariantList &records) {
    QList<AnnouncementModel> announcements;
    for (const QVariant &record : records) {
        const QVariantMap fields = record.toMap();
        AnnouncementModel announcement;
        announcement.id = fields.value(QStringLiteral("id")).toString();
        announcement.content = fields.value(QStringLiteral("content")).toString();
        DateTime::parseIso8601(fields.value(QStringLiteral("createdAt")).toString(), announcement.createdAt);
        announcements.append(announcement);
    }
    // Unlike load, this path marks nothing as read.
    show(announcements);
}

QString AnnouncementPageModel::currentContent() const {
    return contentAt(currentIndex_);
}

QString AnnouncementPageModel::currentDate() const {
    return dateAt(currentIndex_);
}

QString AnnouncementPageModel::contentAt(int index) const {
    // After show with an empty list both currentIndex_ and count are 0, so this check is what
    // makes currentContent return empty text.
    return index >= 0 && index < count() ? announcements_.at(index).content : QString();
}

QString AnnouncementPageModel::dateAt(int index) const {
    return index >= 0 && index < count() ? formatDate(announcements_.at(index).createdAt) : QString();
}

QString AnnouncementPageModel::positionText() const {
    return QStringLiteral("%1 / %2").arg(currentIndex_ + 1).arg(count());
}

QString AnnouncementPageModel::formatDate(const DateTime &time) {
    return time.toQDateTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString AnnouncementPageModel::renderMarkdown(const QString &markdown, const QColor &text,
                                              const QColor &secondaryText, const QColor &link, bool dark) {
    // The values fill AnnouncementTextColors in the order of its fields; swapping two colours
    // would still compile.
    return announcementHtml(markdown, {text, secondaryText, link, dark});
}

QString AnnouncementPageModel::linkAction(const QString &target) {
    // Internal links are sorted out first, so openLink never passes one to UrlOpener.
    if (target.startsWith(kInternalScheme)) {
        return QStringLiteral("internal");
    }
    return UrlOpener::canOpen(target) ? QStringLiteral("open") : QStringLiteral("ignore");
}

void AnnouncementPageModel::openLink(const QString &target) {
    const QString action = linkAction(target);
    if (action == QLatin1String("internal")) {
        qDebug().noquote() << QStringLiteral("内部链接: ") + target.mid(kInternalScheme.size());
    } else if (action == QLatin1String("open")) {
        UrlOpener::open(target);
    }
}

} // namespace quillmarsh
