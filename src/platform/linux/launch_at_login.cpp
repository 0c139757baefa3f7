/*
 * Turns start at login on and off through one desktop entry in the user's autostart folder. The
 * file itself is the only record of the setting: enabling writes it, disabling removes it, and the
 * query reads it afresh each time, so a change made by another program is seen. The three
 * operations share one path built from the application name. Failures to write or remove are
 * thrown, while a file that cannot be opened just reads as not enabled.
 */
#include "platform/launch_at_login.h"

#include "platform/file_system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

namespace quillmarsh::platform {

namespace {

// A value of a desktop entry: a backslash and the control characters the format names are
// written as escapes.
QString escapeEntryValue(const QString &value) {
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The prefix test is only a quick filter; the exact key is compared after the split at "=". So
// "Hidden = true" counts, while "HiddenX=true" and "Hidden=True" do not.
bool hiddenLine(const QByteArray &line) {
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith("Hidden")) {
        return false;
    }
    const qsizetype equals = trimmed.indexOf('=');
    return equals > 0 && trimmed.left(equals).trimmed() == "Hidden" &&
           trimmed.mid(equals + 1).trimmed() == "true";
}

} // namespace

LaunchAtLogin::LaunchAtLogin(QString appName, QString executablePath)
    : appName_(std::move(appName)), executablePath_(std::move(executablePath)) {}

QString LaunchAtLogin::entryPath() const {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + appName_ + QStringLiteral(".desktop");
}

// Two layers of escaping, and their order matters: first the quoting of the argument, then the
// escaping of the whole entry value, which doubles the backslashes the quoting added. A "$" in the
// path ends up as two backslashes and "$", and a single backslash as four.
QString LaunchAtLogin::execArgument(const QString &executablePath) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c;
    }
    quoted += u'"';
    // Field codes start with "%": a literal one is doubled.
    return escapeEntryValue(quoted).replace(u'%', QStringLiteral("%%"));
}

bool LaunchAtLogin::isEnabled() const {
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly)) {
        return false;
    }
    // An entry can be present and still switched off by a Hidden line, so existence alone is not
    // enough.
    while (!entry.atEnd()) {
        if (hiddenLine(entry.readLine())) {
            return false;
        }
    }
    return true;
}

void LaunchAtLogin::enable() const {
    const QString path = entryPath();
    // mkpath also succeeds when the folder is already there. It reports only true or false, so a
    // fixed error number stands in for the cause.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot create the autostart folder for ") + path,
                                         EACCES);
    }
    QSaveFile entry(path);
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") +
                         escapeEntryValue(appName_) + QStringLiteral("\nExec=") +
                         execArgument(executablePath_) +
                         QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure at any of
    // these steps leaves an earlier entry as it was.
    if (!entry.open(QIODevice::WriteOnly) || entry.write(text.toUtf8()) < 0 || !entry.commit()) {
        throw FileSystemError(
            QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + entry.errorString(), EIO);
    }
}

void LaunchAtLogin::disable() const {
    QFile entry(entryPath());
    // A missing entry already means disabled, so calling this twice is no error.
    if (entry.exists() && !entry.remove()) {
        throw FileSystemError(QStringLiteral("Cannot remove ") + entry.fileName() + QStringLiteral(": ") +
                                  entry.errorString(),
                              EIO);
    }
}

} // namespace quillmarsh::platform
