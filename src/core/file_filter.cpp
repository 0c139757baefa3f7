#include "core/file_filter.h"

#include "platform/path_rules.h"

#include <QSet>

namespace quillmarsh {

namespace {

const QSet<QString> &systemFileNames() {
    static const QSet<QString> names{
        QStringLiteral("desktop.ini"),
        QStringLiteral("desktop.ini.autosave"),
        QStringLiteral("thumbs.db"),
        QStringLiteral("thumbs.db:encryptable"),
        QStringLiteral("ntuser.ini"),
        QStringLiteral("iconcache.db"),
        // Folder settings of Linux file managers, and their list of hidden names.
        QStringLiteral(".directory"),
        QStringLiteral(".hidden"),
    };
    return names;
}

const QSet<QString> &junkExtensions() {
    static const QSet<QString> extensions{
        QStringLiteral(".tmp"),      QStringLiteral(".temp"),   QStringLiteral(".crdownload"),
        QStringLiteral(".part"),     QStringLiteral(".laccdb"), QStringLiteral(".ini"),
        QStringLiteral(".cfg"),      QStringLiteral(".conf"),   QStringLiteral(".log"),
        QStringLiteral(".bak"),      QStringLiteral(".old"),    QStringLiteral(".lock"),
        QStringLiteral(".pid"),      QStringLiteral(".swp"),    QStringLiteral(".swo"),
        QStringLiteral(".ds_store"), QStringLiteral(".lnk"),    QStringLiteral(".sys"),
        QStringLiteral(".dat"),      QStringLiteral(".idx"),
    };
    return extensions;
}

} // namespace

bool FileFilter::shouldIgnore(const QString &path) {
    return isOfficeTemp(path) || isJunkExtension(path) || isTemporaryName(path) || isSystemFile(path);
}

bool FileFilter::isSystemFile(const QString &path) {
    return systemFileNames().contains(path_rules::baseName(path).toLower());
}

bool FileFilter::isJunkExtension(const QString &path) {
    return junkExtensions().contains(path_rules::extension(path).toLower());
}

bool FileFilter::isTemporaryName(const QString &path) {
    const QString name = path_rules::baseName(path);
    // GLib's atomic-save stream, and the stand-in NFS keeps for a file deleted while open.
    return name.startsWith(QLatin1String(".goutputstream-")) || name.startsWith(QLatin1String(".nfs")) ||
           isOwnTemporary(path);
}

bool FileFilter::isOwnTemporary(const QString &path) {
    static const QString inside = u'/' + QLatin1String(kOwnTemporaryPrefix);
    return path.startsWith(QLatin1String(kOwnTemporaryPrefix)) || path.contains(inside);
}

bool FileFilter::isOfficeTemp(const QString &path) {
    const QString name = path_rules::baseName(path);
    // "~$name" on Windows; ".~lock.name#" is the same owner file as Linux office suites write it.
    return name.startsWith(QLatin1String("~$")) ||
           (name.startsWith(QLatin1String(".~lock.")) && name.endsWith(u'#'));
}

} // namespace quillmarsh
