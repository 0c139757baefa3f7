#pragma once

#include "core/error_text.h"
#include "data/services/api/request_timeouts.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace quillmarsh {

// A download or start of the installer that did not happen; the file is gone.
class UpdateDownloadError : public PlainMessageError {
public:
    using PlainMessageError::PlainMessageError;
};

// Fetches the installer a release names and starts it, but only a file that proves to be
// ours: its SHA-256 equals the release's and the release's Ed25519 signature over those 32
// digest bytes holds for the pinned release key. Uses a client of its own: no API headers,
// connect limit 10 s, and a download that brings no data for 60 s is given up.
class UpdateDownloadService {
public:
    // The service with the release key of the build (QUILLMARSH_UPDATE_PUBLIC_KEY).
    static UpdateDownloadService &instance();

    // publicKeyBase64: the raw 32-byte Ed25519 key as base64; an empty or malformed key
    // refuses every update.
    explicit UpdateDownloadService(const QString &publicKeyBase64, RequestTimeouts timeouts = standardTimeouts());
    ~UpdateDownloadService();

    static RequestTimeouts standardTimeouts();

    // Downloads an "https://" address into a new private folder in the temporary folder,
    // under the address's last segment (cut before "?"), reporting received / total while the
    // total is known, and answers the file's path once it is verified. Every failure removes
    // the file and its folder and raises UpdateDownloadError.
    QCoro::Task<QString> downloadInstaller(QString url, QString sha256, QString signature,
                                           std::function<void(double)> progress = {});
    // Starts an installer that downloadInstaller answered in this process, verified again
    // just before, detached with "/SILENT" "/CLOSEAPPLICATIONS" "/RESTARTAPPLICATIONS". A
    // file that is missing, unknown or fails verification is not started (a failing one is
    // removed) and UpdateDownloadError is raised.
    QCoro::Task<void> launchInstaller(QString path);

private:
    struct Expected {
        QByteArray digest;
        QByteArray signature;
    };

    Expected expectedProof(const QString &sha256, const QString &signature) const;
    void checkProof(const QByteArray &digest, const Expected &expected) const;
    QCoro::Task<QByteArray> fetch(const QString &url, const QString &target,
                                  const std::function<void(double)> &progress);

    QByteArray publicKey_;
    RequestTimeouts timeouts_;
    std::unique_ptr<QNetworkAccessManager> network_;
    // The installers this process downloaded and verified, by path.
    QHash<QString, Expected> downloaded_;
};

} // namespace quillmarsh
