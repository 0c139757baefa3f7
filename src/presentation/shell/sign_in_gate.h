#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

class FirstFrameWatch;
class UserViewModel;

// What the sign-in gate shows for the user view model: "shell" while signed in (an account or
// device removal keeps it: the account page shows its own progress and failures), else
// "loading" while the model is busy (start check, sign-in) and "login" when it is not.
// From its creation until the window's first frame the crash scope "native.render.firstFrame" is
// open, so a crash before that frame is reported at the next start; the first frame is logged once.
class SignInGate : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
public:
    explicit SignInGate(QQuickItem *parent = nullptr);
    ~SignInGate() override;

    static constexpr const char *kFirstFrameScope = "native.render.firstFrame";

    QObject *user() const;
    void setUser(QObject *user);
    QString view() const { return view_; }

Q_SIGNALS:
    void userChanged();
    void viewChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void choose();
    void watchFirstFrame();
    void onFirstFrame();

    QPointer<UserViewModel> user_;
    QString view_ = QStringLiteral("loading");
    bool scopeOpen_ = false;
    FirstFrameWatch *firstFrame_ = nullptr;
};

} // namespace quillmarsh
