#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// Which buttons a confirmation dialog shows, as the QML singleton ConfirmDialogButtons.
// With neither a cancel text nor a cancel handler it has the confirm button alone; otherwise
// the cancel button comes first and reads the given text, or the fixed "取消" in both languages.
class ConfirmDialogButtons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ConfirmDialogButtons(QObject *parent = nullptr) : QObject(parent) {}

    // cancelText is a text, or null/undefined for none.
    Q_INVOKABLE static bool showsCancel(const QVariant &cancelText, bool hasCancelHandler);
    Q_INVOKABLE static QString cancelLabel(const QVariant &cancelText);
};

} // namespace quillmarsh
