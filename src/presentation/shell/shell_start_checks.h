#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

class FirstFrameWatch;
class UserViewModel;

// The main shell's two checks after its first frame, started in this order and not waited
// for: the update check (updateChecked once it is answered, as the check itself tells no
// observer, and updateOffered when the dialog should show) and, while a user is
// signed in, whether a feedback report has a new reply (ThemeManager's feedbackHasReply).
// An answer that comes after the shell is gone changes nothing.
class ShellStartChecks : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *user READ user WRITE setUser NOTIFY userChanged)
public:
    explicit ShellStartChecks(QQuickItem *parent = nullptr);
    ~ShellStartChecks() override;

    QObject *user() const;
    void setUser(QObject *user);

    QCoro::Task<void> checkForUpdate();
    QCoro::Task<void> checkForReply();

Q_SIGNALS:
    void userChanged();
    void updateChecked();
    void updateOffered();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void startChecks();

    QPointer<UserViewModel> user_;
    FirstFrameWatch *firstFrame_ = nullptr;
};

} // namespace quillmarsh
