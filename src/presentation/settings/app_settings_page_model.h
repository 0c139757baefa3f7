#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The rules of the settings page: the launch-at-login switch over the start-up's autostart
// entry, which language choice a stored locale is, and the about card's texts.
// The preference rows themselves read and set ThemeManager directly.
class AppSettingsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Shown on until the entry has been read.
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString siteUrl READ siteUrl CONSTANT)
    Q_PROPERTY(QString siteHost READ siteHost CONSTANT)
    Q_PROPERTY(QString sevenZipCopyright READ sevenZipCopyright CONSTANT)
    Q_PROPERTY(QString sevenZipSite READ sevenZipSite CONSTANT)
public:
    explicit AppSettingsPageModel(QObject *parent = nullptr);

    bool launchAtLogin() const { return launchAtLogin_; }
    // Reads whether the autostart entry is switched on.
    Q_INVOKABLE void readLaunchAtLogin();
    // Writes or removes the autostart entry, then shows what the entry says. A file error is
    // logged and leaves the switch as it was.
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);

    // "system" for no stored language, "en" for English, "zh" for anything else.
    Q_INVOKABLE static QString languageChoiceOf(const QString &localeText);
    // The locale text a choice stores: "" (none), "zh_CN" or "en_US".
    Q_INVOKABLE static QString localeTextOf(const QString &choice);

    static QString versionText();
    static QString siteUrl();
    static QString siteHost();
    static QString sevenZipCopyright();
    static QString sevenZipSite();

Q_SIGNALS:
    void launchAtLoginChanged();

private:
    bool launchAtLogin_ = true;
};

} // namespace quillmarsh
