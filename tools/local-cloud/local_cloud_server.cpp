/*
 * Runs the local HTTP and HTTPS server and the controls a test uses to steer it. Requests from
 * both listeners reach handleRequest, which records the request, applies a planned fault for its
 * path if there is one, and otherwise lets the router produce the reply. The endpoints work on one
 * set of services over a single database file. Installers are published under the HTTPS address,
 * so startTls has to succeed before their URLs are built.
 */
#include "local_cloud_server.h"

#include "auth_endpoints.h"
#include "cloud_database.h"
#include "cloud_router.h"
#include "cloud_services.h"
#include "download_endpoints.h"
#include "report_endpoints.h"
#include "signin_page.h"
#include "sync_endpoints.h"
#include "system_endpoints.h"

#include <QDir>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace quillmarsh::localcloud {

namespace {

// The router compares method names byte for byte, so these spellings must equal those passed to
// CloudRouter::add.
QByteArray methodName(QHttpServerRequest::Method method) {
    using Method = QHttpServerRequest::Method;
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Post:
        return "POST";
    case Method::Delete:
        return "DELETE";
    case Method::Put:
        return "PUT";
    case Method::Patch:
        return "PATCH";
    case Method::Head:
        return "HEAD";
    case Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

ReceivedRequest received(const QHttpServerRequest &request) {
    ReceivedRequest result;
    result.method = methodName(request.method());
    result.rawPath = request.url().path(QUrl::FullyEncoded).toLatin1();
    // Split while still encoded and decoded afterwards: "/x/a%2Fb" gives the segments "x" and
    // "a/b", whereas decoding first would give three. Empty parts vanish, so a trailing slash does
    // not matter.
    for (const QString &segment : request.url().path(QUrl::FullyEncoded).split('/', Qt::SkipEmptyParts)) {
        result.segments << QUrl::fromPercentEncoding(segment.toLatin1());
    }
    result.path = '/' + result.segments.join('/');
    result.query = request.query();
    result.headers = request.headers();
    result.body = request.body();
    return result;
}

// The test side keeps the latest requests only, so a long-running stand-in stays small.
constexpr size_t kKeptRequests = 1000;

} // namespace

LocalCloudServer::LocalCloudServer(LocalCloudOptions options, QObject *parent)
    : QAbstractHttpServer(parent), options_(std::move(options)), tls_(TlsIdentity::makeSelfSigned()) {
    // SQLite creates a missing file but not a missing folder, so the folder must exist before the
    // database is opened.
    QDir().mkpath(options_.dataFolder);
    database_ = std::make_unique<CloudDatabase>(options_.dataFolder + QStringLiteral("/local-cloud.sqlite"));
    // The stores refer to the database, and the services to options_, so both must exist first and
    // outlive them. The values follow the field order of CloudServices.
    services_ = std::unique_ptr<CloudServices>(new CloudServices{
        *database_, AccountStore(*database_), SyncStore(*database_), ReportStore(*database_),
        UploadStore(*database_, options_.dataFolder), BulletinStore(*database_), options_, QString()});
    router_ = std::make_unique<CloudRouter>();
    addSignInPage(*router_, *services_);
    addAuthEndpoints(*router_, *services_);
    addSyncEndpoints(*router_, *services_);
    addReportEndpoints(*router_, *services_);
    addSystemEndpoints(*router_, *services_);
    addDownloadEndpoints(*router_, downloads_);
}

LocalCloudServer::~LocalCloudServer() = default;

// Port 0 lets the system pick a free one, and the bound port is returned. On failure the result is
// 0 and baseUrl keeps its former value.
quint16 LocalCloudServer::start(quint16 port) {
    const quint16 bound = listen(QHostAddress::LocalHost, port);
    if (bound != 0) {
        services_->baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(bound);
    }
    return bound;
}

QString LocalCloudServer::baseUrl() const {
    return services_->baseUrl;
}

QString LocalCloudServer::apiBaseUrl() const {
    return services_->baseUrl + QStringLiteral("/api/v1");
}

quint16 LocalCloudServer::startTls(quint16 port) {
    auto *server = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(tls_.certificate);
    configuration.setPrivateKey(tls_.privateKey);
    server->setSslConfiguration(configuration);
    // The certificate and key are set before listening so that the first connection already finds
    // them.
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return 0;
    }
    // bind expects a server that is already listening; from here on its requests take the same
    // path as plain HTTP ones.
    bind(server);
    tlsBaseUrl_ = QStringLiteral("https://127.0.0.1:%1").arg(server->serverPort());
    return server->serverPort();
}

// The returned hash and signature are computed from the same bytes that are put on the shelf. The
// name should be a single path segment without "/", because the download route matches just one.
PublishedInstaller LocalCloudServer::publishInstaller(const QString &name, const QByteArray &installer) {
    downloads_.put(name, installer);
    return {tlsBaseUrl_ + QStringLiteral("/downloads/") + name, ReleaseSigner::sha256Hex(installer),
            signer_.signInstaller(installer)};
}

QString LocalCloudServer::publishTamperedCopy(const QString &name, const QByteArray &installer) {
    QByteArray changed = installer;
    // Flips the lowest bit of the last byte, for example 0x0A to 0x0B: the size stays the same,
    // but the hash and signature of the original no longer fit. The installer must have at least
    // one byte. Using the name of a published file replaces that file on the shelf.
    changed[changed.size() - 1] = static_cast<char>(changed.back() ^ 0x01);
    downloads_.put(name, changed);
    return tlsBaseUrl_ + QStringLiteral("/downloads/") + name;
}

QByteArray LocalCloudServer::testInstaller() {
    return QByteArrayLiteral("#!/bin/sh\n"
                             "# Test installer of the local stand-in: writes its arguments, one a line.\n"
                             "out=\"$QUILLMARSH_TEST_INSTALLER_OUTPUT\"\n"
                             "printf '%s\\n' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
}

// Faults for one path queue up and are used in the order added. The path must be the decoded one
// with its leading slash and no query, such as "/api/v1/auth/verify".
void LocalCloudServer::addFault(const QString &path, const PathFault &fault) {
    faults_[path].push_back(fault);
}

void LocalCloudServer::clearFaults() {
    faults_.clear();
}

void LocalCloudServer::answerStalled() {
    for (const std::unique_ptr<QHttpServerResponder> &responder : stalled_) {
        // Ends the held requests with 503; clearing the list afterwards releases their responders.
        responder->write(QHttpServerResponder::StatusCode::ServiceUnavailable);
    }
    stalled_.clear();
}

void LocalCloudServer::seedAnnouncement(const nlohmann::ordered_json &announcement) {
    services_->bulletins.putAnnouncement(announcement);
}

void LocalCloudServer::publishRelease(const nlohmann::ordered_json &versionAnswer) {
    services_->bulletins.putRelease(versionAnswer);
}

bool LocalCloudServer::addStaffReply(int64_t reportId, const QString &content) {
    return services_->reports.addReply(reportId, QStringLiteral("admin"), content);
}

std::optional<PathFault> LocalCloudServer::takeFault(const QString &path) {
    const auto found = faults_.find(path);
    if (found == faults_.end() || found->empty()) {
        return std::nullopt;
    }
    PathFault &next = found->front();
    // Copied before the count changes, since pop_front destroys the entry that next refers to.
    const PathFault fault = next;
    // A fault with times 2 is returned twice and removed on the second call. One with times 0 is
    // not counted down, so it stays at the front until clearFaults and hides those queued behind
    // it.
    if (next.times > 0 && --next.times == 0) {
        found->pop_front();
    }
    return fault;
}

bool LocalCloudServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    // Trimmed before the new request is added, so the list holds at most 1000 entries and the
    // reference to the newest is taken after both changes.
    if (received_.size() >= kKeptRequests) {
        received_.pop_front();
    }
    received_.push_back(received(request));
    const ReceivedRequest &incoming = received_.back();
    auto responder = std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
    // Checked before routing, so a faulted request is recorded but runs no handler and changes no
    // stored state. If a fault sets several effects, stall wins over drop, drop over a prepared
    // answer, and that over an error status.
    if (const std::optional<PathFault> fault = takeFault(incoming.path)) {
        if (fault->stall) {
            // Keeping the responder alive leaves the client waiting until answerStalled is called.
            stalled_.push_back(std::move(responder));
            return true;
        }
        if (fault->drop) {
            // Cuts the connection without a reply, which the client sees as a network failure and
            // not as an HTTP status.
            socket->abort();
            return true;
        }
        if (fault->answer) {
            answer(*responder, CloudReply::json(*fault->answer));
            return true;
        }
        answer(*responder,
               CloudReply::error(fault->status.value_or(500), QStringLiteral("injected"), fault->message));
        return true;
    }
    answer(*responder, router_->dispatch(incoming));
    return true;
}

// Has nothing to do, because handleRequest returns true on all its paths and the router itself
// answers unknown ones.
void LocalCloudServer::missingHandler(const QHttpServerRequest &, QTcpSocket *) {}

// The responder writes straight to the connection, so the order must be status line, headers,
// body. The length is stated even for an empty body such as that of a redirect, so the client
// knows where the reply ends.
void LocalCloudServer::answer(QHttpServerResponder &responder, const CloudReply &reply) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto &[name, value] : reply.headers) {
        responder.writeHeader(name, value);
    }
    responder.writeBody(reply.body);
}

} // namespace quillmarsh::localcloud
