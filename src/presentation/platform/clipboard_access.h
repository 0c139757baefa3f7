#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The system clipboard as the QML singleton Clipboard.
class ClipboardAccess : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Clipboard)
    QML_SINGLETON
public:
    explicit ClipboardAccess(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void setText(const QString &text);
    Q_INVOKABLE QString text() const;
};

} // namespace quillmarsh
