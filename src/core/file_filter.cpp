#include "core/file_filter.h"

#include "platform/path_rules.h"

#include <QLatin1StringView>
#include <QStringView>

#include <algorithm>
#include <array>

namespace quillmarsh {

namespace {

// The lists hold lower-case Latin-1 texts; a name matches an entry whatever its case.
constexpr std::array kSystemFileNames{
    QLatin1StringView("desktop.ini"),
    QLatin1StringView("desktop.ini.autosave"),
    QLatin1StringView("thumbs.db"),
    QLatin1StringView("thumbs.db:encryptable"),
    QLatin1StringView("ntuser.ini"),
    QLatin1StringView("iconcache.db"),
    // Folder settings of Linux file managers, and their list of hidden names.
    QLatin1StringView(".directory"),
    QLatin1StringView(".hidden"),
};

constexpr std::array kJunkExtensions{
    QLatin1StringView(".tmp"),      QLatin1StringView(".temp"),   QLatin1StringView(".crdownload"),
    QLatin1StringView(".part"),     QLatin1StringView(".laccdb"), QLatin1StringView(".ini"),
    QLatin1StringView(".cfg"),      QLatin1StringView(".conf"),   QLatin1StringView(".log"),
    QLatin1StringView(".bak"),      QLatin1StringView(".old"),    QLatin1StringView(".lock"),
    QLatin1StringView(".pid"),      QLatin1StringView(".swp"),    QLatin1StringView(".swo"),
    QLatin1StringView(".ds_store"), QLatin1StringView(".lnk"),    QLatin1StringView(".sys"),
    QLatin1StringView(".dat"),      QLatin1StringView(".idx"),
};

// Whether the value is the lower-case entry whatever its case: ASCII is compared by hand, a text
// holding anything else through Qt's case folding (a few other letters fold to ASCII ones).
bool equalsFolded(QStringView value, QLatin1StringView entry) {
    if (value.size() != entry.size()) {
        return false;
    }
    for (qsizetype i = 0; i < value.size(); ++i) {
        char16_t unit = value[i].unicode();
        if (unit >= 0x80) {
            return value.compare(entry, Qt::CaseInsensitive) == 0;
        }
        if (unit >= u'A' && unit <= u'Z') {
            unit += u'a' - u'A';
        }
        if (unit != entry[i].unicode()) {
            return false;
        }
    }
    return true;
}

template <std::size_t N> bool isListed(QStringView value, const std::array<QLatin1StringView, N> &list) {
    return std::any_of(list.begin(), list.end(), [value](QLatin1StringView entry) { return equalsFolded(value, entry); });
}

// The tests of a name (a path's last part).
bool isSystemName(QStringView name) {
    return isListed(name, kSystemFileNames);
}

bool hasJunkExtension(QStringView name) {
    return isListed(path_rules::extensionIn(name), kJunkExtensions);
}

// GLib's atomic-save stream, and the stand-in NFS keeps for a file deleted while open.
bool isForeignTemporaryName(QStringView name) {
    return name.startsWith(QLatin1String(".goutputstream-")) || name.startsWith(QLatin1String(".nfs"));
}

// "~$name" on Windows; ".~lock.name#" is the same owner file as Linux office suites write it.
bool isOfficeOwnerName(QStringView name) {
    return name.startsWith(QLatin1String("~$")) || (name.startsWith(QLatin1String(".~lock.")) && name.endsWith(u'#'));
}

} // namespace

bool FileFilter::shouldIgnore(const QString &path) {
    const QStringView name = path_rules::baseNameIn(path);
    return isOfficeOwnerName(name) || hasJunkExtension(name) || isForeignTemporaryName(name) ||
           isOwnTemporary(path) || isSystemName(name);
}

bool FileFilter::isSystemFile(const QString &path) {
    return isSystemName(path_rules::baseNameIn(path));
}

bool FileFilter::isJunkExtension(const QString &path) {
    return hasJunkExtension(path_rules::baseNameIn(path));
}

bool FileFilter::isTemporaryName(const QString &path) {
    return isForeignTemporaryName(path_rules::baseNameIn(path)) || isOwnTemporary(path);
}

bool FileFilter::isOwnTemporary(const QString &path) {
    const QLatin1StringView prefix(kOwnTemporaryPrefix);
    const QChar *units = path.constData();
    const qsizetype size = path.size();
    // The prefix starts with a dot: only a dot that starts a name of the path is compared.
    static_assert(kOwnTemporaryPrefix[0] == '.');
    for (qsizetype at = 0; at < size; ++at) {
        if (units[at] == u'.' && (at == 0 || units[at - 1] == path_rules::kSeparator) &&
            QStringView(units + at, size - at).startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

bool FileFilter::isOfficeTemp(const QString &path) {
    return isOfficeOwnerName(path_rules::baseNameIn(path));
}

} // namespace quillmarsh
