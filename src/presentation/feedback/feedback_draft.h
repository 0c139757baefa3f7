#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

namespace quillmarsh {

// What the create drawer sends: up to four screenshots chosen in the picker's order, then the
// trimmed title and details. A failed upload still sends the report, without images.
class FeedbackDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList images READ images NOTIFY changed)
    Q_PROPERTY(bool canAddImages READ canAddImages NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
public:
    static constexpr int kMaxImages = 4;
    static constexpr int kMaxTitleLength = 100;

    explicit FeedbackDraft(QObject *parent = nullptr);

    const QStringList &images() const { return images_; }
    bool canAddImages() const { return images_.size() < kMaxImages; }
    bool submitting() const { return submitting_; }

    // Appends the first picked paths that still fit; empty ones are skipped, the rest dropped.
    Q_INVOKABLE void addImages(const QStringList &paths);
    Q_INVOKABLE void removeImage(int index);

    // True when the service took the report; false (nothing sent) for an empty title or
    // details after trimming, and false when the service refused it.
    QCoro::Task<bool> submit(QString title, QString content);
    Q_INVOKABLE QCoro::QmlTask submitQml(const QString &title, const QString &content);

Q_SIGNALS:
    void changed();

private:
    void setSubmitting(bool submitting);

    QStringList images_;
    bool submitting_ = false;
};

} // namespace quillmarsh
