/*
 * Runs the 7-Zip console program to list, judge and unpack archives. Listing, testing and
 * extraction all go through run7Zip, which awaits the process and, for extraction, also measures
 * the target folder while the program writes. detectZipBomb and getArchiveInfo build on
 * listArchive, which reads the printed table and falls back to a test run when the table gives no
 * usable size. extract does not consult that verdict: it applies byteLimitFor during the run and
 * again once the program has ended. Failures inside listing become an empty result, while
 * extraction reports them as ActionError.
 */
#include "services/actions/archive_helper.h"

#include "core/error_text.h"
#include "core/off_loop.h"
#include "platform/extracted_tree.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/action_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <chrono>
#include <limits>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "ArchiveHelper";
// The time between two size checks of a running extraction. A run can write past its limit by
// whatever it unpacks within one interval and the measurement itself, so a longer value means more
// overshoot and a shorter one more disk walking.
constexpr auto kWatchInterval = std::chrono::milliseconds(250);
const QString kPasswordMessage = QStringLiteral("密码错误或压缩文件需要密码");

// Switches every run shares: no progress lines, UTF-8 console text, and an empty password so an
// encrypted archive fails instead of prompting on a pipe nobody writes to.
QStringList commonSwitches() { return {QStringLiteral("-bd"), QStringLiteral("-sccUTF-8"), QStringLiteral("-p")}; }

// Built outside the coroutines: GCC 12 mishandles brace-initialised temporaries inside them.
QStringList listArguments(const QString &command, const QString &archivePath) {
    // "--" ends the switches, so an archive whose name starts with a dash is still read as a file
    // name.
    return QStringList{command} + commonSwitches() + QStringList{QStringLiteral("--"), archivePath};
}

// "x" keeps the folder structure of the archive. "-y" answers yes to every question, overwriting
// included, since nobody can reply on the pipe. The folder is glued to "-o" because 7-Zip accepts
// no space there.
QStringList extractArguments(const QString &archivePath, const QString &folder) {
    return QStringList{QStringLiteral("x"), QStringLiteral("-y")} + commonSwitches() +
           QStringList{QStringLiteral("-o") + folder, QStringLiteral("--"), archivePath};
}

QString lowerExtension(const QString &path) { return QFileInfo(path).suffix().toLower(); }

// Relies on the English wording 7-Zip prints. Callers pass error and standard output joined, so
// the text is found on either stream.
bool mentionsPassword(const QString &text) { return text.contains(QLatin1String("Wrong password")); }

} // namespace

// The defaults describe a run that never started: exit code -1 differs from 7-Zip's success code
// 0, so a caller that tests only the exit code still sees a failure.
struct ArchiveHelper::ProcessOutcome {
    bool started = false;
    int exitCode = -1;
    QString output;
    QString errorOutput;
    // Set when the run was stopped for writing more than its byte limit.
    std::optional<int64_t> stoppedAtBytes;
};

// Without info, needsPassword tells a password problem from the other failures, such as a missing
// program or an unreadable table. It is not set when info is present.
struct ArchiveHelper::Listing {
    std::optional<ArchiveInfo> info;
    bool needsPassword = false;
};

ArchiveHelper &ArchiveHelper::instance() {
    static ArchiveHelper helper;
    return helper;
}

// The comparison is exact, so the caller must pass lower case without a dot; extract does this
// through lowerExtension.
bool ArchiveHelper::handlesExtension(const QString &extension) {
    static const QStringList known = {QStringLiteral("zip"), QStringLiteral("rar"), QStringLiteral("7z"),
                                      QStringLiteral("tar"), QStringLiteral("gz"),  QStringLiteral("bz2")};
    return known.contains(extension);
}

int64_t ArchiveHelper::byteLimitFor(int64_t archiveLength) {
    // Worked out as a double, so a huge length cannot overflow the 64-bit integer, and compared
    // before the cast back. A 2000-byte archive may unpack to 2000000 bytes; from 10737419 bytes
    // upwards the 10 GiB cap applies.
    const double byRatio = static_cast<double>(archiveLength) * kMaxCompressionRatio;
    return byRatio >= static_cast<double>(kMaxUncompressedBytes) ? kMaxUncompressedBytes
                                                                 : static_cast<int64_t>(byRatio);
}

QString ArchiveHelper::zipBombMessage(double ratio, int64_t compressed, int64_t uncompressed) {
    return QStringLiteral("Zip bomb detected: compression ratio %1:1 (compressed: %2, uncompressed: %3)")
        .arg(QString::number(ratio, 'f', 1), action_utils::formatFileSize(compressed),
             action_utils::formatFileSize(uncompressed));
}

QString ArchiveHelper::sizeLimitMessage(int64_t uncompressed) {
    return QStringLiteral("Uncompressed size exceeds limit: %1 > 10GB").arg(action_utils::formatFileSize(uncompressed));
}

QString ArchiveHelper::limitExceededMessage(int64_t bytes, int64_t archiveLength) {
    // The absolute cap is named first, and a length below 1 also ends here because no ratio can be
    // divided from it. Otherwise the ratio was the limit: 3000000 bytes from a 2000-byte archive
    // reports 1500.0:1.
    if (bytes > kMaxUncompressedBytes || archiveLength < 1) {
        return sizeLimitMessage(bytes);
    }
    return zipBombMessage(static_cast<double>(bytes) / static_cast<double>(archiveLength), archiveLength, bytes);
}

QString ArchiveHelper::_getApplicationDir() { return QCoreApplication::applicationDirPath(); }

std::optional<QString> ArchiveHelper::_find7ZipPath() const {
    const QString tools = _getApplicationDir() + QStringLiteral("/tools");
    const QString cpu =
        QSysInfo::currentCpuArchitecture() == QLatin1String("arm64") ? QStringLiteral("arm64") : QStringLiteral("x64");
    // The order is the preference: system installations first, then the tools folder beside the
    // program, its subfolder for this processor before its top level. The first executable regular
    // file wins, and the search is repeated on each call, so a newly installed 7-Zip is found
    // without a restart.
    const QStringList candidates = {
        QStringLiteral("/usr/bin/7zz"),   QStringLiteral("/usr/bin/7z"),   QStringLiteral("/usr/bin/7za"),
        tools + u'/' + cpu + QStringLiteral("/7zz"), tools + u'/' + cpu + QStringLiteral("/7za"),
        tools + QStringLiteral("/7zz"),              tools + QStringLiteral("/7za"),
    };
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Runs the program to its end and collects both streams. An empty watchedFolder turns the size
// watch off, and byteLimit is then not looked at. A start failure or a stop at the limit is
// reported in the outcome, not thrown.
QCoro::Task<ArchiveHelper::ProcessOutcome> ArchiveHelper::run7Zip(QString program, QStringList arguments,
                                                                   QString watchedFolder, int64_t byteLimit) {
    ProcessOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    auto awaitableProcess = qCoro(process);
    outcome.started = co_await awaitableProcess.start(QIODevice::ReadOnly);
    if (!outcome.started) {
        outcome.errorOutput = process.errorString();
        co_return outcome;
    }
    const bool watched = !watchedFolder.isEmpty();
    while (process.state() != QProcess::NotRunning) {
        // A negative timeout waits for the finished signal without limit. A watched run instead
        // wakes every 250 ms, and the state check below tells a timeout from a real end.
        const std::chrono::milliseconds wait = watched ? kWatchInterval : std::chrono::milliseconds(-1);
        auto finished = qCoro(&process, &QProcess::finished, wait);
        co_await std::move(finished);
        if (!watched || process.state() == QProcess::NotRunning) {
            continue;
        }
        // Declared sizes can lie; what lands on disk is what counts.
        auto measure = runOffLoop([watchedFolder] { return platform::ExtractedTree::byteSize(watchedFolder); });
        const int64_t bytes = co_await std::move(measure);
        if (bytes > byteLimit) {
            outcome.stoppedAtBytes = bytes;
            process.kill();
            // Waiting here lets the state reach NotRunning, so the loop ends and the exit status
            // below is final.
            process.waitForFinished();
        }
    }
    // A killed or crashed process has no meaningful exit code, so it is given -1, which cannot be
    // mistaken for success.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.output = QString::fromUtf8(process.readAllStandardOutput());
    outcome.errorOutput = QString::fromUtf8(process.readAllStandardError()).trimmed();
    co_return outcome;
}

// Cuts the summary line at the positions of the dash runs instead of splitting on spaces, because
// a blank column would shift every later field. With 1200 under the third run and "3 files, 1
// folders" under the fifth, the result is fileCount 3 and totalSize 1200. A blank size fails
// toLongLong and gives nothing, which sends listArchive to its test run.
std::optional<ArchiveInfo> ArchiveHelper::_parseArchiveListOutput(const QString &listing) {
    // The table ends with a dashed rule and one summary line under it. The rule's dash runs mark
    // the columns (date and time, attributes, size, compressed, name); the size is right-aligned
    // in its column and may be blank, the name column holds "N files[, M folders]".
    const QStringList lines = listing.split(u'\n');
    static const QRegularExpression rule(QStringLiteral("^-+( +-+)+\\s*$"));
    qsizetype ruleLine = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (rule.match(lines[i]).hasMatch()) {
            // No break: the table has such a rule under its header too, and only the last one
            // stands above the summary.
            ruleLine = i;
        }
    }
    if (ruleLine < 0 || ruleLine + 1 >= lines.size()) {
        return std::nullopt;
    }
    static const QRegularExpression dashes(QStringLiteral("-+"));
    QList<QRegularExpressionMatch> columns;
    for (auto it = dashes.globalMatch(lines[ruleLine]); it.hasNext();) {
        columns.append(it.next());
    }
    if (columns.size() < 5) {
        return std::nullopt;
    }
    const QString summary = lines[ruleLine + 1];
    bool sizeRead = false;
    const int64_t size =
        summary.mid(columns[2].capturedStart(), columns[2].capturedLength()).trimmed().toLongLong(&sizeRead);
    static const QRegularExpression files(QStringLiteral("^(\\d+) files?\\b"));
    const QRegularExpressionMatch count = files.match(summary.mid(columns[4].capturedStart()).trimmed());
    if (!sizeRead || !count.hasMatch()) {
        return std::nullopt;
    }
    return ArchiveInfo{count.captured(1).toLongLong(), size};
}

// Multiline mode lets "^" and "$" match at each line, so the two fields are found anywhere in the
// report. "Files: 3" and "Size: 1200" give 3 and 1200; without a size line there is no result.
std::optional<ArchiveInfo> ArchiveHelper::parseTestOutput(const QString &output) {
    static const QRegularExpression size(QStringLiteral("^Size:\\s+(\\d+)\\s*$"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression files(QStringLiteral("^Files:\\s+(\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch sizeMatch = size.match(output);
    if (!sizeMatch.hasMatch()) {
        return std::nullopt;
    }
    const QRegularExpressionMatch filesMatch = files.match(output);
    // A single compressed stream (gz, bz2) reports no file count: it holds one file.
    return ArchiveInfo{filesMatch.hasMatch() ? filesMatch.captured(1).toLongLong() : 1,
                       sizeMatch.captured(1).toLongLong()};
}

QCoro::Task<ArchiveHelper::Listing> ArchiveHelper::listArchive(QString archivePath) {
    Listing listing;
    const std::optional<QString> program = _find7ZipPath();
    if (!program) {
        co_return listing;
    }
    try {
        const QStringList listCommand = listArguments(QStringLiteral("l"), archivePath);
        const QString noWatch;
        // With no watched folder the limit of 0 has no effect; neither "l" nor "t" writes files.
        auto listRun = run7Zip(*program, listCommand, noWatch, 0);
        ProcessOutcome outcome = co_await std::move(listRun);
        if (outcome.exitCode == 0) {
            listing.info = _parseArchiveListOutput(outcome.output);
            if (!listing.info) {
                // No size in the listing: let 7-Zip decompress without writing and count.
                const QStringList test = listArguments(QStringLiteral("t"), archivePath);
                auto testRun = run7Zip(*program, test, noWatch, 0);
                outcome = co_await std::move(testRun);
                listing.info = outcome.exitCode == 0 ? parseTestOutput(outcome.output) : std::nullopt;
            }
        }
        // An archive that hides only its contents still lists, so the flag stays false and the
        // missing password shows up at extraction.
        listing.needsPassword = !listing.info && mentionsPassword(outcome.errorOutput + outcome.output);
        if (!outcome.started) {
            actionDebug(kTag, QStringLiteral("获取压缩文件信息失败: ") + outcome.errorOutput);
        }
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("获取压缩文件信息失败: ") + errorText(error));
    }
    co_return listing;
}

QCoro::Task<std::optional<ArchiveInfo>> ArchiveHelper::getArchiveInfo(QString archivePath) {
    auto listing = listArchive(archivePath);
    const Listing result = co_await std::move(listing);
    co_return result.info;
}

// The returned ratio also tells the refusals apart: infinity means no listing, 0.0 with a size
// means the 10 GiB cap was passed, and a finite ratio above 1000 means the compression limit was.
// A ratio of exactly 1000 is accepted.
QCoro::Task<ZipBombVerdict> ArchiveHelper::detectZipBomb(QString archivePath) {
    auto listRun = listArchive(archivePath);
    const Listing listing = co_await std::move(listRun);
    if (listing.needsPassword) {
        throw ActionError(kPasswordMessage);
    }
    if (!listing.info) {
        co_return ZipBombVerdict{false, std::numeric_limits<double>::infinity(), 0};
    }
    const int64_t size = listing.info->totalSize;
    if (size > kMaxUncompressedBytes) {
        co_return ZipBombVerdict{false, 0.0, size};
    }
    const int64_t length = QFileInfo(archivePath).size();
    // The length check keeps an empty or missing file from causing a division by zero.
    const double ratio = length >= 1 ? static_cast<double>(size) / static_cast<double>(length) : 0.0;
    co_return ZipBombVerdict{ratio <= kMaxCompressionRatio, ratio, size};
}

QCoro::Task<std::optional<QString>> ArchiveHelper::extract(QString archivePath, QString folder) {
    // Only the last suffix counts, so "a.tar.gz" is looked up as "gz".
    if (!handlesExtension(lowerExtension(archivePath))) {
        co_return std::nullopt;
    }
    auto extraction = _extractWith7Zip(archivePath, folder);
    const QString extracted = co_await std::move(extraction);
    co_return extracted;
}

QCoro::Task<QString> ArchiveHelper::_extractWith7Zip(QString archivePath, QString folder) {
    const std::optional<QString> program = _find7ZipPath();
    if (!program) {
        actionDebug(kTag, QStringLiteral("未找到 7-Zip，无法解压 RAR/7z 格式"));
        throw ActionError(QStringLiteral("未安装 7-Zip，无法解压 RAR/7z 格式文件。请安装 7-Zip 后重试。"));
    }
    if (!QDir().mkpath(folder)) {
        throw ActionError(QStringLiteral("Cannot create folder: ") + folder);
    }
    // Deletes the folder with everything in it, so the caller should hand in one that holds
    // nothing else. A failed deletion is only logged, leaving the actual extraction error to reach
    // the caller.
    const auto removeFolder = [&folder] {
        if (!QDir(folder).removeRecursively()) {
            actionDebug(kTag, QStringLiteral("清理失败的解压目录失败: %1, 错误: %2").arg(folder, QStringLiteral("removal failed")));
        }
    };
    try {
        // Both values go into one arg() call, so a "%2" inside the archive path is not taken for a
        // marker.
        actionDebug(kTag, QStringLiteral("使用 7-Zip 解压: %1 -> %2").arg(archivePath, folder));
        const int64_t length = QFileInfo(archivePath).size();
        const QStringList arguments = extractArguments(archivePath, folder);
        auto run = run7Zip(*program, arguments, folder, byteLimitFor(length));
        const ProcessOutcome outcome = co_await std::move(run);
        // A run stopped at the limit also has a failing exit code; it is let through here so that
        // it ends in the limit message below and not in a general 7-Zip error.
        if (outcome.exitCode != 0 && !outcome.stoppedAtBytes) {
            actionDebug(kTag, QStringLiteral("7-Zip 解压失败 (exitCode: %1): %2").arg(outcome.exitCode).arg(outcome.errorOutput));
            removeFolder();
            // 7-Zip answers 2 for every fatal error; only name the password when it was the cause.
            const bool password = outcome.exitCode == 2 && mentionsPassword(outcome.errorOutput + outcome.output);
            throw ActionError(password ? kPasswordMessage : QStringLiteral("解压失败: ") + outcome.errorOutput);
        }
        // Comes before the final measurement, so the size is taken from the tree that the caller
        // will receive.
        auto vetting = runOffLoop([folder] { return platform::ExtractedTree::removeUnsafeEntries(folder); });
        const QStringList removed = co_await std::move(vetting);
        for (const QString &path : removed) {
            actionWarning(kTag, QStringLiteral("Removed link or special file from extraction: ") + path);
        }
        auto measure = runOffLoop([folder] { return platform::ExtractedTree::byteSize(folder); });
        const int64_t written = co_await std::move(measure);
        // The final check matters for runs that end before the first 250 ms wake-up and for bytes
        // written after the last one. For a stopped run, the size that caused the stop takes
        // precedence.
        const int64_t bytes = outcome.stoppedAtBytes.value_or(written);
        if (bytes > byteLimitFor(length)) {
            removeFolder();
            throw ActionError(limitExceededMessage(bytes, length));
        }
        actionDebug(kTag, QStringLiteral("7-Zip 解压成功: ") + archivePath);
        co_return folder;
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("7-Zip 解压异常: ") + errorText(error));
        throw;
    }
}

} // namespace quillmarsh
