// Any bytes read as a path below a private temporary tree (U+0000, very long, not UTF-8, "..",
// doubled slashes, links into protected folders, dangling and looping links), checked by the real
// protection check over a real store holding two protected folders: a path the check allows
// never leads, once the system follows it, into a protected folder.
#include "core/user_context.h"
#include "data/models/rule.h"
#include "data/services/database_service.h"
#include "services/protection/watchdog_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace quillmarsh;

int argumentCount = 1;
char programName[] = "fuzz_protection_path";
char *arguments[] = {programName, nullptr};

// The tree: protected/inner/file.txt and open/deep/guarded are protected; open holds links into
// them (to a folder, a file, a name not yet made), a link to itself and a plain folder.
struct ProtectedTree {
    QCoreApplication app{argumentCount, arguments};
    QTemporaryDir temporary;
    QString root = QDir(temporary.path()).canonicalPath() + QStringLiteral("/tree");
    QStringList guarded{root + QStringLiteral("/protected"), root + QStringLiteral("/open/deep/guarded")};
    DatabaseService db;
    std::optional<WatchdogService> watchdog;

    ProtectedTree() {
        qputenv("LOCALAPPDATA", QFile::encodeName(temporary.path() + QStringLiteral("/data")));
        db.init();
        const QStringList folders{guarded[0] + QStringLiteral("/inner"), guarded[1], root + QStringLiteral("/open/sub")};
        for (const QString &folder : folders) {
            QDir().mkpath(folder);
        }
        QFile file(guarded[0] + QStringLiteral("/inner/file.txt"));
        (void)file.open(QIODevice::WriteOnly);
        makeLink("../protected", "open/link");
        makeLink("../protected/inner/file.txt", "open/filelink");
        makeLink("../protected/new", "open/dangling");
        makeLink("deep/guarded", "open/guardlink");
        makeLink("loop", "open/loop");
        for (const QString &folder : guarded) {
            protect(folder);
        }
        watchdog.emplace(db);
        QCoro::waitFor(watchdog->ensureLoaded());
    }

    void makeLink(const char *target, const char *name) const {
        (void)::symlink(target, QFile::encodeName(root + u'/' + QLatin1String(name)).constData());
    }

    void protect(const QString &folder) {
        Rule rule;
        rule.uuid = QStringLiteral("guard-") + QString::number(guarded.indexOf(folder));
        rule.uid = UserContext::instance().uid();
        rule.kind = RuleKind::watchdog;
        rule.watchdogNature = WatchdogNature::blacklist;
        rule.watchdogType = WatchdogType::dir;
        rule.watchdogLevel = WatchdogLevel::user;
        rule.target = folder;
        db.store().write([&] { db.store().rules().put(rule); });
    }
};

ProtectedTree &tree() {
    static ProtectedTree *made = new ProtectedTree;
    return *made;
}

constexpr int kMaxLinks = 40;

bool isFile(const QByteArray &path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Where the system takes the bytes (read up to U+0000, as a C text): each existing component as
// it is, each link followed (a dangling one too, since writing through it makes its target), and
// from the first missing component on the rest as written, cleaned as folders are made for it.
// None when the system refuses the path (too long, a loop, a file on the way).
std::optional<QByteArray> leadsTo(const QByteArray &path, int links = 0) {
    if (path.size() >= PATH_MAX || links > kMaxLinks) {
        return std::nullopt;
    }
    const QList<QByteArray> parts = path.split('/');
    QByteArray current = "/";
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts[i];
        if (part.isEmpty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // The parent of the real folder reached; the root is its own parent.
            current = current == "/" ? current : QFile::encodeName(QFileInfo(QFile::decodeName(current)).path());
            continue;
        }
        const QByteArray next = current == "/" ? "/" + part : current + "/" + part;
        struct stat info {};
        if (::lstat(next.constData(), &info) != 0) {
            if (errno != ENOENT) {
                return std::nullopt;
            }
            const QList<QByteArray> rest = parts.mid(i);
            return QFile::encodeName(QDir::cleanPath(QFile::decodeName(current + "/" + rest.join('/'))));
        }
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = ::readlink(next.constData(), target, sizeof target);
            if (length <= 0) {
                return std::nullopt;
            }
            const QByteArray written(target, length);
            const std::optional<QByteArray> followed =
                leadsTo(written.startsWith('/') ? written : current + "/" + written, links + 1);
            if (!followed) {
                return std::nullopt;
            }
            current = *followed;
        } else {
            current = next;
        }
        // A file on the way ends the walk, as the system fails any name below it.
        if (i + 1 < parts.size() && isFile(current)) {
            return std::nullopt;
        }
    }
    return current;
}

bool insideGuarded(const QByteArray &place) {
    const QString path = QFile::decodeName(place);
    for (const QString &folder : tree().guarded) {
        if (path == folder || path.startsWith(folder + u'/')) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ProtectedTree &t = tree();
    const QString written = QFile::decodeName(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString path = t.root + u'/' + written;
    const bool allowed = t.watchdog->check(path).allowed;
    // The intercept records are written from the event loop.
    QCoreApplication::processEvents();
    if (allowed) {
        const QByteArray bytes = QFile::encodeName(path);
        const std::optional<QByteArray> place = leadsTo(QByteArray(bytes.constData()));
        if (place && insideGuarded(*place)) {
            std::abort();
        }
    }
    return 0;
}
