#pragma once

#include "cloud_exchange.h"
#include "download_endpoints.h"
#include "local_cloud_options.h"
#include "release_signer.h"
#include "tls_identity.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QHttpServerResponder;

namespace quillmarsh::localcloud {

class CloudDatabase;
class CloudRouter;
struct CloudServices;

// A fault the test side puts on one path (the full path, e.g. "/api/v1/sync/list").
struct PathFault {
    // Answer this status with {"error": "injected", "message": message} instead of serving.
    std::optional<int> status;
    QString message = QStringLiteral("Fault injected by the test side");
    // Never answer.
    bool stall = false;
    // Close the connection without an answer.
    bool drop = false;
    // How many requests the fault applies to; negative for every one.
    int times = 1;
    // Answer 200 with this JSON instead of serving (a malformed or odd answer of the service).
    std::optional<nlohmann::ordered_json> answer = std::nullopt;
};

// An installer the service published: where it is fetched and what proves it is the release's.
struct PublishedInstaller {
    QString url;
    // SHA-256 as hex.
    QString sha256;
    // The release key's Ed25519 signature over the 32 digest bytes, as base64.
    QString signature;
};

// A local stand-in of the cloud service on 127.0.0.1 only. The API lives under "/api/v1",
// the QR sign-in page at the root. Its state is one SQLite file in the data folder.
//
// The test side (C++ only, never reachable over HTTP) reads the requests as received, puts
// faults on paths and seeds what the service's staff would publish.
class LocalCloudServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit LocalCloudServer(LocalCloudOptions options, QObject *parent = nullptr);
    ~LocalCloudServer() override;

    // Listens on 127.0.0.1 (port 0: a free one); answers the port, 0 on failure.
    quint16 start(quint16 port = 0);
    // "http://127.0.0.1:<port>", the base of the sign-in page.
    QString baseUrl() const;
    // baseUrl() + "/api/v1".
    QString apiBaseUrl() const;
    // Also listens with TLS on 127.0.0.1 under tlsCertificate(), a self-signed certificate
    // made at the stand-in's start; answers the port, 0 on failure.
    quint16 startTls(quint16 port = 0);
    // "https://127.0.0.1:<port>" once startTls() succeeded.
    QString tlsBaseUrl() const { return tlsBaseUrl_; }
    const QSslCertificate &tlsCertificate() const { return tls_.certificate; }
    // The public half of the release key made at the start (base64 of its raw 32 bytes).
    QString releasePublicKey() const { return signer_.publicKeyBase64(); }

    // Test side. The latest requests as received, oldest first.
    const std::deque<ReceivedRequest> &receivedRequests() const { return received_; }
    void clearReceivedRequests() { received_.clear(); }
    // Faults on one path apply in the order they were added, each for its number of times.
    void addFault(const QString &path, const PathFault &fault);
    void clearFaults();
    // Answers every stalled request now, with the status 503.
    void answerStalled();
    // An announcement object as the service answers it, with a "region" text ("CN", "EN", "ALL").
    void seedAnnouncement(const nlohmann::ordered_json &announcement);
    // A "/system/version" answer; the one with the highest "latestBuild" is served.
    void publishRelease(const nlohmann::ordered_json &versionAnswer);
    // A reply of the staff; the report becomes "replied". False for an unknown report.
    bool addStaffReply(int64_t reportId, const QString &content);
    LocalCloudOptions &options() { return options_; }
    // Serves the installer at tlsBaseUrl() + "/downloads/<name>" with its hash and the
    // release key's signature.
    PublishedInstaller publishInstaller(const QString &name, const QByteArray &installer);
    // Serves the installer with one byte changed under the name; answers its address.
    QString publishTamperedCopy(const QString &name, const QByteArray &installer);
    // A small executable installer (a shell script) that writes its arguments, one a line,
    // to the file the environment variable kInstallerOutputVariable names.
    static QByteArray testInstaller();
    static constexpr const char *kInstallerOutputVariable = "QUILLMARSH_TEST_INSTALLER_OUTPUT";

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    // The fault for this path that still applies, used up by one.
    std::optional<PathFault> takeFault(const QString &path);
    void answer(QHttpServerResponder &responder, const CloudReply &reply);

    LocalCloudOptions options_;
    TlsIdentity tls_;
    ReleaseSigner signer_;
    DownloadShelf downloads_;
    QString tlsBaseUrl_;
    std::unique_ptr<CloudDatabase> database_;
    std::unique_ptr<CloudServices> services_;
    std::unique_ptr<CloudRouter> router_;
    std::deque<ReceivedRequest> received_;
    QHash<QString, std::deque<PathFault>> faults_;
    std::vector<std::unique_ptr<QHttpServerResponder>> stalled_;
};

} // namespace quillmarsh::localcloud
