#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// Opens web addresses in the default browser, as the QML singleton UrlOpener. Only http and
// https addresses with a host can be opened; anything else (files, programs, other schemes)
// is refused, so a text from outside cannot start a program.
class UrlOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit UrlOpener(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static bool canOpen(const QString &address);
    // Opens the address when it can be opened; answers whether it was handed to the browser.
    Q_INVOKABLE static bool open(const QString &address);
};

} // namespace quillmarsh
