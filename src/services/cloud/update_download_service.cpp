/*
 * Downloads an installer into a private folder, verifies it and later starts it. downloadInstaller
 * checks the address and the expected proof before any traffic, then fetch writes and hashes the
 * same bytes as they arrive, and checkProof compares the result. Paths that pass are kept in
 * downloaded_ with their proof, and launchInstaller accepts only those, hashing the file once more
 * before the start. Failures after the folder is made discard the file and surface as
 * UpdateDownloadError.
 */
#include "services/cloud/update_download_service.h"

#include "build_constants.h"
#include "core/off_loop.h"
#include "data/services/api/request_watchdog.h"
#include "platform/file_removal.h"
#include "platform/private_temp_folder.h"
#include "services/cloud/ed25519_signature.h"
#include "services/cloud/sha256_digest.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QUrl>

#include <chrono>
#include <optional>

namespace quillmarsh {

namespace {

const QStringList kInstallerArguments = {QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
                                         QStringLiteral("/RESTARTAPPLICATIONS")};

struct ReplyDeleter {
    // Deferred, because the handle can go while the reply is still emitting the signal that
    // resumed the coroutine; deleting it at once would pull the object from under its own emit.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The address's text after its last "/" or "\", cut before the first "?".
QString installerFileName(const QString &url) {
    // Takes the later of both separators, since a backslash also divides paths on Windows and must
    // not end up in the file name. An address ending in "v2/setup.exe?x=1" gives "setup.exe".
    const qsizetype lastSeparator = std::max(url.lastIndexOf('/'), url.lastIndexOf('\\'));
    const QString name = url.mid(lastSeparator + 1).section('?', 0, 0);
    // "." and ".." would name the download folder or its parent instead of a file in it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        throw UpdateDownloadError(QStringLiteral("The download address names no installer file: ") + url);
    }
    return name;
}

// Removes the installer and its private folder; what cannot be removed stays.
void discard(const QString &path) {
    // Two separate attempts, so a file that was never created does not keep the folder from being
    // removed. Errors are swallowed because the callers are about to raise the failure that
    // matters.
    try {
        platform::removeFile(path);
    } catch (const std::exception &) {
    }
    try {
        platform::removeEmptyFolder(QFileInfo(path).path());
    } catch (const std::exception &) {
    }
}

// The message alone, so that a rethrown failure reads as it was raised.
QString plainMessage(const std::exception &error) {
    const auto *plain = dynamic_cast<const PlainMessageError *>(&error);
    return plain ? plain->message() : QString::fromUtf8(error.what());
}

// A new folder of this user's own in the temporary folder for one download.
QString privateDownloadFolder() {
    try {
        return platform::createPrivateTempFolder(QStringLiteral("quillmarsh-update-"));
    } catch (const std::exception &error) {
        throw UpdateDownloadError(plainMessage(error));
    }
}

// Moves what has arrived into the file and the hash.
void drain(QNetworkReply &reply, QFile &file, Sha256Digest &hash, std::optional<QString> &writeFailure) {
    // Runs on each readyRead and once more after the end. After a failed write it does nothing, so
    // the first error text is kept and no later chunk lands behind a gap.
    if (!reply.isOpen() || writeFailure) {
        return;
    }
    const QByteArray chunk = reply.readAll();
    // Hash and file get the same chunk, which lets the digest stand for the file without reading
    // it back.
    hash.add(chunk);
    if (file.write(chunk) != chunk.size()) {
        writeFailure = file.errorString();
        // Aborting finishes the reply, which ends the wait in fetch. The failure is stored first
        // so that it is already there when fetch resumes.
        reply.abort();
    }
}

QString transferFailure(const QNetworkReply &reply, const RequestWatchdog &watchdog,
                        const std::optional<QString> &writeFailure) {
    // The order matters: an aborted reply carries a network error too, so the more exact causes
    // are asked before the general one.
    if (writeFailure) {
        return QStringLiteral("Cannot write the installer: ") + *writeFailure;
    }
    if (const std::optional<ApiErrorKind> expired = watchdog.expired()) {
        return *expired == ApiErrorKind::connectionTimeout ? QStringLiteral("The download server was not reached in time")
                                                           : QStringLiteral("The download stalled");
    }
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status gives 0 and is refused as well, as is a redirect that was not
    // followed.
    if (reply.error() != QNetworkReply::NoError || status < 200 || status > 299) {
        return QStringLiteral("The download failed: ") + reply.errorString();
    }
    return {};
}

} // namespace

UpdateDownloadService &UpdateDownloadService::instance() {
    static UpdateDownloadService service(QString::fromLatin1(build::kUpdatePublicKey));
    return service;
}

RequestTimeouts UpdateDownloadService::standardTimeouts() {
    return RequestTimeouts{std::chrono::seconds(10), std::nullopt, std::chrono::seconds(60)};
}

UpdateDownloadService::UpdateDownloadService(const QString &publicKeyBase64, RequestTimeouts timeouts)
    : timeouts_(timeouts), network_(std::make_unique<QNetworkAccessManager>()) {
    // Strict decoding, so a stray character refuses the key instead of being skipped; surrounding
    // white space is allowed. A bad key leaves publicKey_ empty, which expectedProof turns into an
    // error at the first download.
    const QByteArray::FromBase64Result key =
        QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (key && key.decoded.size() == Ed25519Signature::kPublicKeySize) {
        publicKey_ = key.decoded;
    }
}

UpdateDownloadService::~UpdateDownloadService() = default;

UpdateDownloadService::Expected UpdateDownloadService::expectedProof(const QString &sha256,
                                                                     const QString &signature) const {
    if (publicKey_.isEmpty()) {
        throw UpdateDownloadError(
            QStringLiteral("No release verification key is configured in this build; updates cannot be verified"));
    }
    const QByteArray digest = QByteArray::fromHex(sha256.toLatin1());
    // fromHex skips characters that are not hex digits, so the size alone proves little: 64 good
    // digits with "zz" among them still give 32 bytes. Encoding back gives 64 characters against
    // 66 and exposes it. Upper-case digits are accepted.
    if (digest.size() != 32 || digest.toHex() != sha256.toLower().toLatin1()) {
        throw UpdateDownloadError(QStringLiteral("The release names no valid SHA-256 of its installer"));
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != Ed25519Signature::kSignatureSize) {
        throw UpdateDownloadError(QStringLiteral("The release carries no valid signature of its installer"));
    }
    return {digest, decoded.decoded};
}

// Used after the download and again before the start. The signature covers the 32 raw digest
// bytes, not the file's content or the hex text.
void UpdateDownloadService::checkProof(const QByteArray &digest, const Expected &expected) const {
    if (digest != expected.digest) {
        throw UpdateDownloadError(QStringLiteral("The installer does not match the release's SHA-256"));
    }
    if (!Ed25519Signature::verify(publicKey_, digest, expected.signature)) {
        throw UpdateDownloadError(QStringLiteral("The installer's signature does not hold for the release key"));
    }
}

QCoro::Task<QByteArray> UpdateDownloadService::fetch(const QString &url, const QString &target,
                                                     const std::function<void(double)> &progress) {
    const std::unique_ptr<QFile> file = platform::createNewFile(target);
    Sha256Digest hash;
    QNetworkRequest request{QUrl(url)};
    // https to https only; a redirect may not lead to a plain address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    ReplyHandle reply(network_->get(request));
    const RequestWatchdog watchdog(reply.get(), timeouts_, 0);
    std::optional<QString> writeFailure;
    // The connections end with this frame, before the reply itself goes.
    const QObject connections;
    QObject::connect(reply.get(), &QIODevice::readyRead, &connections,
                     [&] { drain(*reply, *file, hash, writeFailure); });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &connections,
                     [&progress](qint64 received, qint64 total) {
                         // Qt passes -1 while the size is unknown, and then nothing is reported.
                         // 25 of 100 bytes reports 0.25.
                         if (total > 0 && progress) {
                             progress(static_cast<double>(received) / static_cast<double>(total));
                         }
                     });
    co_await qCoro(reply.get(), &QNetworkReply::finished);
    // Picks up bytes that are still in the reply when it finishes; without them the file and the
    // hash would lack their tail.
    drain(*reply, *file, hash, writeFailure);
    // QFile buffers writes, so a full disk may show only here. The error text is read before
    // close() can reset it.
    if (!writeFailure && !file->flush()) {
        writeFailure = file->errorString();
    }
    // Closed before the outcome is judged, because Windows does not let an open file be removed or
    // started freely.
    file->close();
    const QString failure = transferFailure(*reply, watchdog, writeFailure);
    if (!failure.isEmpty()) {
        throw UpdateDownloadError(failure);
    }
    co_return hash.result();
}

QCoro::Task<QString> UpdateDownloadService::downloadInstaller(QString url, QString sha256, QString signature,
                                                              std::function<void(double)> progress) {
    if (!url.startsWith(QLatin1String("https://"))) {
        throw UpdateDownloadError(QStringLiteral("Only secure (https://) download addresses are accepted: ") + url);
    }
    // This and the proof are settled before the folder exists, so a refusal here leaves nothing to
    // clean up.
    const QString fileName = installerFileName(url);
    const Expected expected = expectedProof(sha256, signature);
    const QString target = privateDownloadFolder() + '/' + fileName;
    std::optional<QString> failure;
    try {
        const QByteArray digest = co_await fetch(url, target, progress);
        checkProof(digest, expected);
    } catch (const std::exception &error) {
        // Kept and raised again below, so that every kind of failure leaves as UpdateDownloadError
        // with its own message.
        failure = plainMessage(error);
    }
    if (failure) {
        discard(target);
        throw UpdateDownloadError(*failure);
    }
    // Reached only by a verified file; the exact path text is the key launchInstaller looks up.
    downloaded_.insert(target, expected);
    co_return target;
}

QCoro::Task<void> UpdateDownloadService::launchInstaller(QString path) {
    const auto known = downloaded_.constFind(path);
    if (known == downloaded_.constEnd()) {
        throw UpdateDownloadError(QStringLiteral("Only an installer downloaded and verified here can be started: ") +
                                  path);
    }
    // Copied before the removal, which invalidates the iterator. Removing the entry ahead of the
    // wait makes a path good for one start: a second call is refused even while the first is still
    // hashing, and after a failure the installer has to be downloaded again.
    const Expected expected = *known;
    downloaded_.remove(path);
    std::optional<QString> failure;
    try {
        const auto hashFile = [path] { return Sha256Digest::ofFile(path); };
        // The file may have changed on disk since the download, so its present content is hashed.
        // The work runs off the event loop because a large file would otherwise hold up the
        // interface.
        const QByteArray digest = co_await runOffLoop(hashFile);
        checkProof(digest, expected);
    } catch (const std::exception &error) {
        failure = plainMessage(error);
    }
    if (failure) {
        discard(path);
        throw UpdateDownloadError(*failure);
    }
    // The owner's execute right is needed on systems that check it before starting a program. The
    // start is attempted only once the rights are set, and either failure discards the file.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        !QProcess::startDetached(path, kInstallerArguments)) {
        discard(path);
        throw UpdateDownloadError(QStringLiteral("The installer could not be started: ") + path);
    }
}

} // namespace quillmarsh
