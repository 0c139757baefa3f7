#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The local path of a file address the pickers answer with, as the QML singleton LocalPaths.
class LocalPaths : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit LocalPaths(QObject *parent = nullptr) : QObject(parent) {}

    // The path of a "file:" address; empty for any other address.
    Q_INVOKABLE static QString pathOf(const QUrl &url);
};

} // namespace quillmarsh
