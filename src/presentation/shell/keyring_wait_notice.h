#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// Whether a secure store call has been under way long enough that the system keyring is
// likely asking the user for its password (a keyring that must first be made or unlocked).
class KeyringWaitNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static constexpr int kPatienceMs = 3000;

    explicit KeyringWaitNotice(QObject *parent = nullptr);

    bool shown() const { return shown_; }

Q_SIGNALS:
    void shownChanged();

private:
    void follow(bool busy);
    void setShown(bool shown);

    QTimer patience_;
    bool shown_ = false;
};

} // namespace quillmarsh
