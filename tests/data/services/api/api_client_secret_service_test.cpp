// The API client against the local stand-in over real HTTP, with the private keyring.
#include "core/device_info_helper.h"
#include "core/state_error.h"
#include "data/services/api/api_error.h"
#include "data/services/api/auth_api.h"
#include "data/services/api/sync_api.h"
#include "support/local_cloud_fixture.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quillmarsh;
using localcloud::PathFault;

namespace {

// Drives the API client over real HTTP and checks what reaches the server, what the caller gets
// back and what is logged. Most tests sign in, inject faults for a path, issue a list request and
// then count the requests received for the list and verification paths. Those counts show the
// central rule: a 401 on an ordinary request with a token leads to one verification, and a
// repetition follows only if that succeeds. The client is a process-wide instance, so replacing it
// through initialize affects the calls that come after. Timeouts of the connect and send phases
// are provoked with a bare socket that never accepts.
const QString kList = QStringLiteral("/api/v1/sync/list");
const QString kVerify = QStringLiteral("/api/v1/auth/verify");

class ApiClientTest : public test::LocalCloudFixture {
protected:
    QList<SyncDataItem> listRules() {
        return test::awaitTask(SyncApi().list(QStringLiteral("rule_template")));
    }

    // Expects listRules to fail and hands the error over by value. If the request succeeds, a
    // non-fatal failure is recorded and an error of unknown kind returned, so the test runs on to
    // its other checks.
    ApiError listRulesError() {
        try {
            listRules();
        } catch (const ApiError &error) {
            return error;
        }
        ADD_FAILURE() << "the request did not fail";
        return ApiError(ApiErrorKind::unknown, {});
    }

    // Signs this installation in through the stand-in and keeps the sign-in like the user view model.
    QString signIn(const QString &name, const QString &deviceId = QString()) {
        const QString code = signInCode(name);
        // The server ties a token to the device it was issued for. Passing another id here gives a
        // token that this installation cannot get verified later.
        const QString device =
            deviceId.isEmpty() ? test::awaitTask(DeviceInfoHelper::getDeviceId()) : deviceId;
        const AuthResult result = test::awaitTask(AuthApi().loginWithWechat(code, device, "pc", "1.0.0"));
        // The 15 days are the client's local idea of the expiry and are independent of the
        // server's token lifetime. That lets a test store a token the server already regards as
        // expired and still have it sent.
        test::awaitTask(ApiClient::instance().saveTokens(result.accessToken, result.accessToken,
                                                         QDateTime::currentDateTime().addDays(15)));
        return result.accessToken;
    }

    QString storedToken() {
        SecureTokenStorage storage;
        return test::awaitTask(storage.getAccessToken()).value_or(QString());
    }
};

// A loopback port that never accepts a connection. The kernel still completes connections
// while its accept queue has room, and keeps what arrives until its buffer is full; with the
// queue filled first, further attempts are dropped and never established.
class SilentListener {
public:
    explicit SilentListener(bool fillQueue) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing leaves the port at 0, so the kernel picks a free one on bind; getsockname then
        // reads back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(fd_, fillQueue ? 0 : 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Even a backlog of 0 leaves a little room, so several connections are tried until the
        // queue is full. Each waits at most 200 ms, so filling takes no more than about 800 ms.
        for (int i = 0; fillQueue && i < 4; ++i) {
            // Parented to owner_, so the connections stay open for the listener's lifetime and
            // keep the queue occupied.
            auto *filler = new QTcpSocket(&owner_);
            filler->connectToHost(QHostAddress::LocalHost, port_);
            filler->waitForConnected(200);
        }
    }
    ~SilentListener() { ::close(fd_); }
    quint16 port() const { return port_; }

private:
    int fd_;
    quint16 port_;
    QObject owner_;
};

// Needs a process in which initialize has not run yet, so it has to come before the tests that
// call it.
TEST(ApiClientState, RaisesTheStateErrorBeforeInitialize) {
    try {
        ApiClient::instance();
        FAIL();
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), "ApiClient 未初始化，请先调用 initialize()");
    }
}

// Sends a large body to a silent listener and answers the kind of the failure.
ApiErrorKind failureKind(bool fillQueue) {
    QCoro::waitFor(AppInfo::init());
    const SilentListener listener(fillQueue);
    ApiClientSettings settings{QStringLiteral("http://127.0.0.1:%1/api/v1").arg(listener.port()),
                               RequestTimeouts{}};
    // The connect, receive and send limits are all 300 ms, so the error kind, not the elapsed
    // time, tells which phase failed.
    settings.timeouts.connect = std::chrono::milliseconds(300);
    settings.timeouts.receive = std::chrono::milliseconds(300);
    test::awaitTask(ApiClient::initialize(std::make_shared<SecureTokenStorage>(), settings));
    // 64 MiB is meant to exceed what the kernel buffers for a connection. A small body would be
    // taken in whole, and the request would then wait for an answer instead of stalling while
    // sending.
    const std::optional<ApiBody> body =
        ApiBody{QByteArray(64 * 1024 * 1024, 'x'), "application/octet-stream"};
    ApiRequestOptions options;
    options.sendTimeout = std::chrono::milliseconds(300);
    try {
        test::awaitTask(ApiClient::instance().post(QStringLiteral("/reports/upload"), body, options));
    } catch (const ApiError &error) {
        EXPECT_TRUE(error.message().contains("timeout")) << error.message().toStdString();
        return error.kind();
    }
    ADD_FAILURE() << "the request was answered";
    return ApiErrorKind::unknown;
}

TEST(ApiClientState, AServerNeverReachedAndAStalledUploadFailWithTheirTimeouts) {
    // With the queue full the connection is never established. With room in it the kernel
    // completes the connection, and the failure moves on to the upload.
    EXPECT_EQ(failureKind(true), ApiErrorKind::connectionTimeout);
    EXPECT_EQ(failureKind(false), ApiErrorKind::sendTimeout);
}

TEST_F(ApiClientTest, StampsEveryRequestAndSendsNoAuthorizationWithoutAToken) {
    const ApiError error = listRulesError();
    EXPECT_EQ(error.statusCode(), 401);

    const auto lists = requestsTo(kList);
    ASSERT_EQ(lists.size(), 1u) << "no token: no verification, no repetition";
    const localcloud::ReceivedRequest &request = lists[0];
    // The request id is eight lowercase hexadecimal digits.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}$")
                    .match(QString::fromLatin1(request.header("X-Request-ID")))
                    .hasMatch());
    EXPECT_EQ(request.header("X-Client-Version"), AppInfo::instance().version.toUtf8());
    EXPECT_EQ(request.header("X-Client-Build"), AppInfo::instance().buildNumber.toUtf8());
    EXPECT_EQ(request.header("X-Client-Platform"), "linux");
    EXPECT_EQ(request.header("X-Client-Channel"), "official");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_EQ(request.query.queryItemValue("dataType"), "rule_template");
    EXPECT_TRUE(requestsTo(kVerify).empty());

    // The same client now sends the header without being initialised again, so the token is looked
    // up for the request and not fixed at start.
    const QString token = signIn(QStringLiteral("alice"));
    listRules();
    EXPECT_EQ(requestsTo(kList).back().header("Authorization"), "Bearer " + token.toUtf8());
}

// A request under way keeps the client it was sent through, also when a new client replaces it
// before the stored token has been read.
TEST_F(ApiClientTest, ARequestUnderWayOutlivesTheClientThatReplacesIt) {
    const QString token = signIn(QStringLiteral("ivy"));
    // The task starts running when it is created and is awaited only after the client has been
    // replaced, so the replacement falls in the middle of the request.
    QCoro::Task<ApiResponse> listing = ApiClient::instance().get(QStringLiteral("/sync/list"), QUrlQuery("dataType=rule_template"));
    test::awaitTask(ApiClient::initialize(std::make_shared<SecureTokenStorage>(), ApiClient::instance().settings()));
    const ApiResponse answer = test::awaitTask(std::move(listing));
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(requestsTo(kList).back().header("Authorization"), "Bearer " + token.toUtf8());
}

TEST_F(ApiClientTest, AnExpiredTokenIsRenewedOnceAndTheRequestRepeatedWithANewId) {
    // The zero lifetime covers just the token issued by this sign-in. It is restored before the
    // request, since the renewed token would otherwise be expired as well and the repetition
    // refused.
    server->options().tokenLifetime = std::chrono::milliseconds(0);
    const QString expired = signIn(QStringLiteral("bob"));
    server->options().tokenLifetime = std::chrono::hours(24);

    EXPECT_TRUE(listRules().isEmpty());

    const auto lists = requestsTo(kList);
    // The first request is refused with the old token, verification supplies a new one, and the
    // second request carries it.
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(requestsTo(kVerify).size(), 1u);
    const QString renewed = storedToken();
    EXPECT_NE(renewed, expired);
    EXPECT_EQ(lists[0].header("Authorization"), "Bearer " + expired.toUtf8());
    EXPECT_EQ(lists[1].header("Authorization"), "Bearer " + renewed.toUtf8());
    EXPECT_NE(lists[0].header("X-Request-ID"), lists[1].header("X-Request-ID"));
    EXPECT_TRUE(test::awaitTask(ApiClient::instance().hasValidToken()));
}

TEST_F(ApiClientTest, ASecond401ReachesTheCallerAsTheFirstWithoutAnotherVerification) {
    signIn(QStringLiteral("carol"));
    // Faults queued for a path are used up one per request: the original request meets the first,
    // its repetition the second.
    server->addFault(kList, PathFault{401, QStringLiteral("first refusal")});
    server->addFault(kList, PathFault{401, QStringLiteral("second refusal")});

    const ApiError error = listRulesError();
    EXPECT_EQ(error.statusCode(), 401);
    // The caller gets the first refusal, although the second one arrived later.
    EXPECT_TRUE(error.message().contains("first refusal")) << error.message().toStdString();
    EXPECT_TRUE(error.message().startsWith("401 Unauthorized")) << error.message().toStdString();
    EXPECT_EQ(requestsTo(kList).size(), 2u);
    EXPECT_EQ(requestsTo(kVerify).size(), 1u);
}

TEST_F(ApiClientTest, TheRepetitionSendsTheSameBodyBytes) {
    signIn(QStringLiteral("dora"));
    const QString path = QStringLiteral("/sync/upload");
    // A single 401 is queued, which is enough to trigger the repetition; the checks below compare
    // what the server received, not the final answer.
    server->addFault("/api/v1" + path, PathFault{401});
    const QByteArray multipart =
        "--b\r\nContent-Disposition: form-data; name=\"files\"; filename=\"a.png\"\r\n"
        "Content-Type: image/png\r\n\r\n\x89PNG\0\1\r\n--b--\r\n";
    const std::optional<ApiBody> body = ApiBody{multipart, "multipart/form-data; boundary=b"};
    const ApiRequestOptions options;
    EXPECT_THROW(test::awaitTask(ApiClient::instance().post(path, body, options)), ApiError);

    const auto uploads = requestsTo("/api/v1" + path);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].body, multipart);
    EXPECT_EQ(uploads[1].body, multipart);
    // The content type has to be repeated with its boundary, or the server could not split the
    // parts.
    EXPECT_EQ(uploads[1].header("Content-Type"), "multipart/form-data; boundary=b");
}

TEST_F(ApiClientTest, AFailedVerificationLeavesTheFirst401) {
    struct Case {
        const char *name;
        std::optional<PathFault> verifyFault;
        bool wrongDevice;
        bool errorLine;
    };
    // In the first case verification is answered but the token is not accepted for this device,
    // which is no error worth a log line. In the second the verification request itself fails, and
    // that is logged once.
    const Case cases[] = {
        {"another device's token", std::nullopt, true, false},
        {"verification fails", PathFault{500}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by both cases, so the counts below hold per case only after
        // clearing.
        server->clearReceivedRequests();
        signIn(QStringLiteral("erin"), c.wrongDevice ? QStringLiteral("someone-elses-pc") : QString());
        if (c.verifyFault) {
            server->addFault(kVerify, *c.verifyFault);
        }
        // Just one 401 is queued, so a repetition would get past it. Seeing "original" and a
        // single list request shows that none was sent.
        server->addFault(kList, PathFault{401, QStringLiteral("original")});
        // The log grows across the cases, so the difference is compared and not the total.
        const int errorLinesBefore = logText().count("Token校验失败");

        EXPECT_TRUE(listRulesError().message().contains("original"));
        EXPECT_EQ(requestsTo(kList).size(), 1u);
        EXPECT_EQ(requestsTo(kVerify).size(), 1u);
        EXPECT_EQ(logText().count("Token校验失败") - errorLinesBefore, c.errorLine ? 1 : 0);
    }
}

TEST_F(ApiClientTest, SignInPathsAndServerErrorsAreNeverReverified) {
    signIn(QStringLiteral("fay"));
    // A token is stored at this point, so it is the sign-in path that keeps this 401 from starting
    // a verification.
    server->addFault("/api/v1/auth/wechat", PathFault{401});
    EXPECT_THROW(test::awaitTask(AuthApi().loginWithWechat("code", "device", "pc", "1.0.0")), ApiError);
    server->addFault(kList, PathFault{500});
    EXPECT_EQ(listRulesError().statusCode(), 500);
    EXPECT_TRUE(requestsTo(kVerify).empty());
}

TEST_F(ApiClientTest, LogsEachRequestAndItsOutcomeWithoutTokensOrCodes) {
    // Signs in step by step instead of through signIn, because the code itself is needed to search
    // the logs for it.
    const QString code = signInCode(QStringLiteral("gus"));
    const QString device = test::awaitTask(DeviceInfoHelper::getDeviceId());
    const AuthResult result = test::awaitTask(AuthApi().loginWithWechat(code, device, "pc", "1.0.0"));
    test::awaitTask(ApiClient::instance().saveTokens(result.accessToken, result.accessToken,
                                                     QDateTime::currentDateTime().addDays(1)));
    listRules();
    // The server echoes the token in its error text, which checks that masking also covers text
    // coming from outside.
    server->addFault(kList, PathFault{503, QStringLiteral("Bearer ") + result.accessToken});
    listRulesError();

    const QString id = QString::fromLatin1(requestsTo(kList).front().header("X-Request-ID"));
    const QString log = logText();
    // One line is written when the request starts, with dashes for status and duration. A second
    // with the same id follows with the outcome, so the id links the two.
    EXPECT_TRUE(log.contains("HTTP [Api] UID=- | GET /sync/list | REQ-" + id + " | - | -\n"))
        << log.toStdString();
    EXPECT_TRUE(
        QRegularExpression("HTTP \\[Api\\] UID=- \\| GET /sync/list \\| REQ-" + id + " \\| 200 \\| \\d+ms\n")
            .match(log)
            .hasMatch());
    EXPECT_TRUE(log.contains(" | ERROR: 503 Service Unavailable: injected: Bearer ***")) << log.toStdString();

    // Searches the files on disk, subdirectories included, and not just the log text read above.
    QDirIterator files(AppLogger::instance()->logDir(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray content = test::readFile(files.next());
        EXPECT_FALSE(content.contains(result.accessToken.toUtf8()));
        EXPECT_FALSE(content.contains(code.toUtf8()));
    }
}

TEST_F(ApiClientTest, StalledAndDroppedAnswersFailWithTheirKind) {
    // Copies the current settings so that the server address stays and only the receive limit
    // shrinks.
    ApiClientSettings quick = ApiClient::instance().settings();
    quick.timeouts.receive = std::chrono::milliseconds(300);
    test::awaitTask(ApiClient::initialize(std::make_shared<SecureTokenStorage>(), quick));

    server->addFault(kList, PathFault{std::nullopt, {}, true});
    const ApiError stalled = listRulesError();
    EXPECT_EQ(stalled.kind(), ApiErrorKind::receiveTimeout);
    EXPECT_TRUE(stalled.message().contains("timeout"));

    // Qt sends a request once more by itself when a kept-alive connection closes under it.
    server->addFault(kList, PathFault{std::nullopt, {}, false, true, 3});
    // The fault is queued three times, so that Qt's own resend is dropped too and cannot turn the
    // failure into an answer.
    EXPECT_EQ(listRulesError().kind(), ApiErrorKind::connectionError);
}

} // namespace
