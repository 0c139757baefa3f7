#pragma once

#include "data/services/api/announcement_records.h"

#include <QCoroTask>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The announcements page: loads the user's region's announcements, marks them all read and
// pages through them one card at a time.
class AnnouncementPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(QString currentContent READ currentContent NOTIFY changed)
    Q_PROPERTY(QString currentDate READ currentDate NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
public:
    explicit AnnouncementPageModel(QObject *parent = nullptr);

    // Fetches the list, shows its first card and marks every id read; a failure of either
    // step shows its text.
    QCoro::Task<void> load();
    // Starts load() without waiting for it.
    Q_INVOKABLE void reload();
    // Shows a list as if it had been loaded.
    void show(QList<AnnouncementModel> announcements);
    // The same from records {id, content, createdAt (ISO 8601)}, for the page galleries.
    Q_INVOKABLE void showRecords(const QVariantList &records);
    Q_INVOKABLE void previous() { setCurrentIndex(currentIndex_ - 1); }
    Q_INVOKABLE void next() { setCurrentIndex(currentIndex_ + 1); }

    bool isLoading() const { return isLoading_; }
    QString errorMessage() const { return errorMessage_; }
    int count() const { return int(announcements_.size()); }
    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index);
    bool hasPrevious() const { return currentIndex_ > 0; }
    bool hasNext() const { return currentIndex_ < count() - 1; }
    QString currentContent() const;
    QString currentDate() const;
    Q_INVOKABLE QString contentAt(int index) const;
    Q_INVOKABLE QString dateAt(int index) const;
    QString positionText() const;

    // The year, month and day of the time as received, "2024-03-05".
    static QString formatDate(const DateTime &time);
    // The card's text: Markdown (raw HTML shown as text) in the page's styles, as rich text.
    Q_INVOKABLE static QString renderMarkdown(const QString &markdown, const QColor &text,
                                              const QColor &secondaryText, const QColor &link, bool dark);
    // What a tap on a link does: "internal" for "app://", "open" for an http or https address
    // with a host, "ignore" for anything else.
    Q_INVOKABLE static QString linkAction(const QString &target);
    // Handles a tap on a link by its action.
    Q_INVOKABLE static void openLink(const QString &target);

Q_SIGNALS:
    void changed();

private:
    void setFailed(const QString &message);

    QList<AnnouncementModel> announcements_;
    int currentIndex_ = 0;
    bool isLoading_ = true;
    QString errorMessage_;
};

} // namespace quillmarsh
