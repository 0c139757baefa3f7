#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The maker's legal pages, as the QML singleton LegalLinks: "service" or "privacy" under the
// web site, under "/en/" when the interface language is English.
class LegalLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit LegalLinks(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString url(const QString &page, const QString &languageCode);
};

} // namespace quillmarsh
