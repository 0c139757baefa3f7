#pragma once

#include <QString>

namespace quillmarsh::platform {

// Starting the program when the user logs in. On Linux an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<name>.desktop: switched on when the file is present and not
// marked Hidden=true. File errors raise FileSystemError naming the file.
class LaunchAtLogin {
public:
    LaunchAtLogin(QString appName, QString executablePath);

    bool isEnabled() const;
    void enable() const;
    void disable() const;

    // Where the entry lives.
    QString entryPath() const;

    // The executable as one argument of an Exec= line: quoted, with the characters the desktop
    // entry format reserves escaped, so that a space or a quote in the path cannot split it.
    static QString execArgument(const QString &executablePath);

private:
    QString appName_;
    QString executablePath_;
};

} // namespace quillmarsh::platform
