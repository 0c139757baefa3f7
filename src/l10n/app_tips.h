#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// Fixed tip texts, shown unchanged in both languages; QML reads them as AppTips.account.
class AppTips : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList account READ get CONSTANT)
public:
    explicit AppTips(QObject *parent = nullptr) : QObject(parent) {}

    // The account tips.
    static QStringList get();
};

} // namespace quillmarsh
