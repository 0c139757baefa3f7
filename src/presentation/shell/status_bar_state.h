#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// What the main shell's status bar shows and opens: the program's version, whether a newer
// version was skipped (the label's dot, its tooltip with the latest version and its click
// that opens the update dialog; the click only with stored version information) and the
// maker's web site with its guides. Follows the update check's notifications.
class StatusBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool hasSkippedUpdate READ hasSkippedUpdate NOTIFY changed)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY changed)
    Q_PROPERTY(bool canOpenUpdate READ canOpenUpdate NOTIFY changed)
    Q_PROPERTY(QString siteAddress READ siteAddress CONSTANT)
public:
    explicit StatusBarState(QObject *parent = nullptr);

    QString version() const;
    bool hasSkippedUpdate() const;
    // The latest version of the stored version information, empty without any.
    QString latestVersion() const;
    bool canOpenUpdate() const;
    // The maker's web site root, without a trailing "/".
    static QString siteAddress();
    static QString guidesAddress();

    // Open the address in the default browser when it can be opened; answer whether it was.
    // Read the update check's answer again: the check tells no observer when it ends.
    Q_INVOKABLE void reread() { Q_EMIT changed(); }

    Q_INVOKABLE static bool openHelp();
    Q_INVOKABLE static bool openHomePage();

Q_SIGNALS:
    void changed();
};

} // namespace quillmarsh
