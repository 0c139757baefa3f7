// The stand-in's own rules for sign-in pages, codes and tokens, spoken to as a browser and a
// client would, without the program's client.
#include "local_cloud_server.h"
#include "support/test_environment.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// The status stays 0 when no HTTP response came, for instance after a timeout, so a check for a
// real status then fails.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray location;
};

class StandInTest : public ::testing::Test {
protected:
    // Each test gets a server with an empty data folder of its own; a start that answers 0 ends
    // the test here.
    void SetUp() override {
        localcloud::LocalCloudOptions options;
        options.dataFolder = folder.file("cloud");
        server = std::make_unique<localcloud::LocalCloudServer>(options);
        ASSERT_NE(server->start(), 0);
    }

    Answer send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                const QByteArray &contentType = "application/json", const QString &token = {}) {
        QNetworkRequest request(QUrl(server->baseUrl() + path));
        // Redirects are left unfollowed, because the tests read the 302 and its Location
        // themselves.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(30000);
        request.setRawHeader("Content-Type", contentType);
        if (!token.isEmpty()) {
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        }
        std::unique_ptr<QNetworkReply> reply(body.isEmpty()
                                                 ? network.sendCustomRequest(request, method)
                                                 : network.sendCustomRequest(request, method, body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Ends on finished, which the transfer timeout also brings about, so a silent server fails
        // the test instead of hanging it.
        loop.exec();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->rawHeader("Location")};
    }

    QString callback() const { return server->apiBaseUrl() + "/auth/wechat/callback"; }

    // Posts the sign-in form as a browser would. The state holds an "&", the separator of form
    // fields, so it has to be encoded as "%26" here and come back whole in the redirect.
    Answer submitForm(const QString &name, const QString &redirect) {
        QUrlQuery fields;
        fields.addQueryItem("redirect_uri", redirect);
        fields.addQueryItem("state", "s&1");
        fields.addQueryItem("name", name);
        return send("POST", "/connect/qrconnect", fields.toString(QUrl::FullyEncoded).toUtf8(),
                    "application/x-www-form-urlencoded");
    }

    // Signs in through the form and takes the code out of the redirect's address; the result is
    // empty when the form was refused.
    QString code(const QString &name) {
        return QUrlQuery(QUrl(QString::fromUtf8(submitForm(name, callback()).location)))
            .queryItemValue("code");
    }

    // The device is always "d1", so the tokens of these tests belong to that device.
    Answer exchange(const QString &code) {
        return send("POST", "/api/v1/auth/wechat",
                    QByteArray::fromStdString(Json{{"code", code.toStdString()}, {"deviceId", "d1"}}.dump()));
    }

    // Declared before the server and so destroyed after it: the data folder outlives the server
    // that uses it.
    test::TempFolder folder;
    QNetworkAccessManager network;
    std::unique_ptr<localcloud::LocalCloudServer> server;
};

TEST_F(StandInTest, ThePageOnlyRedirectsToItsOwnCallback) {
    QUrlQuery query;
    query.addQueryItem("appid", "wx0000000000000000");
    query.addQueryItem("redirect_uri", callback());
    // Markup as the state shows whether the page escapes what it repeats from the address.
    query.addQueryItem("state", "<b>");
    const Answer form = send("GET", "/connect/qrconnect?" + query.toString(QUrl::FullyEncoded));
    EXPECT_EQ(form.status, 200);
    EXPECT_TRUE(form.body.contains("&lt;b&gt;"));
    EXPECT_FALSE(form.body.contains("<b>"));

    QUrlQuery foreign;
    // Ends in a callback path but names port 1, so a matching path alone must not be enough.
    foreign.addQueryItem("redirect_uri", "http://127.0.0.1:1/api/v1/auth/wechat/callback");
    EXPECT_EQ(send("GET", "/connect/qrconnect?" + foreign.toString(QUrl::FullyEncoded)).status, 400);
    EXPECT_EQ(submitForm("alice", "https://elsewhere.example/cb").status, 400);
    // A name of blanks counts as no name.
    EXPECT_EQ(submitForm("  ", callback()).status, 400);

    const Answer redirected = submitForm("alice", callback());
    EXPECT_EQ(redirected.status, 302);
    const QUrl target(QString::fromUtf8(redirected.location));
    EXPECT_EQ(QUrlQuery(target).queryItemValue("state", QUrl::FullyDecoded), "s&1");
    // send puts the base address in front of its path, so that part is cut off before the redirect
    // is followed by hand.
    EXPECT_EQ(send("GET", target.toString().mid(server->baseUrl().size())).status, 200);
}

TEST_F(StandInTest, CodesExpireAndTokensRenewOnlyWithinTheWindow) {
    // A code is taken only while the time is before its expiry. With a lifetime of 0 the two are
    // equal at best, so the code is stale even within the same millisecond.
    server->options().codeLifetime = std::chrono::milliseconds(0);
    const Answer stale = exchange(code("bob"));
    EXPECT_EQ(stale.status, 400);
    EXPECT_EQ(Json::parse(stale.body.toStdString())["error"], "invalid_grant");

    server->options().codeLifetime = std::chrono::minutes(5);
    // Codes live long enough again, so the exchange succeeds and only the token it gives is
    // expired from the start.
    server->options().tokenLifetime = std::chrono::milliseconds(0);
    const QString expired =
        QString::fromStdString(Json::parse(exchange(code("bob")).body.toStdString())["accessToken"]);
    EXPECT_EQ(send("GET", "/api/v1/auth/devices", {}, "application/json", expired).status, 401);

    // With no renewal window, an expired token can't be exchanged for a new one either.
    server->options().renewalWindow = std::chrono::milliseconds(0);
    const QByteArray device = R"({"deviceId":"d1"})";
    EXPECT_EQ(send("POST", "/api/v1/auth/verify", device, "application/json", expired).status, 401);

    // The same expired token is now renewed, so the window is applied when the renewal is asked
    // for. The one-hour lifetime lets the fresh token pass the next check.
    server->options().renewalWindow = std::chrono::hours(24);
    server->options().tokenLifetime = std::chrono::hours(1);
    const Answer renewed = send("POST", "/api/v1/auth/verify", device, "application/json", expired);
    ASSERT_EQ(renewed.status, 200);
    const QString fresh = QString::fromStdString(Json::parse(renewed.body.toStdString())["accessToken"]);
    EXPECT_EQ(send("GET", "/api/v1/auth/devices", {}, "application/json", fresh).status, 200);
    // The window is still open, so only the renewal just made can explain this refusal.
    EXPECT_EQ(send("POST", "/api/v1/auth/verify", device, "application/json", expired).status, 401)
        << "a renewed token is revoked";
    // The fresh token belongs to "d1"; naming "d2" gets a plain answer that it isn't valid.
    EXPECT_EQ(send("POST", "/api/v1/auth/verify", R"({"deviceId":"d2"})", "application/json", fresh).body,
              R"({"valid":false})");
}

TEST_F(StandInTest, TokensAndCodesAreKeptOnlyAsDigests) {
    const QString signInCode = code("carol");
    const QString token =
        QString::fromStdString(Json::parse(exchange(signInCode).body.toStdString())["accessToken"]);
    // The server goes first, so the files are read after it has let go of them. Recent writes may
    // be in the main file or in the write-ahead log; both are read, and a missing log adds
    // nothing.
    server.reset();
    const QByteArray state = test::readFile(folder.file("cloud/local-cloud.sqlite")) +
                             test::readFile(folder.file("cloud/local-cloud.sqlite-wal"));
    // readFile answers empty for a file it can't read, and the two checks below would then pass
    // without having looked at anything.
    EXPECT_FALSE(state.isEmpty());
    EXPECT_FALSE(state.contains(token.toUtf8()));
    // The exchange has used the code up, but SQLite may leave the bytes of a deleted row in its
    // file, so the search still has a point.
    EXPECT_FALSE(state.contains(signInCode.toUtf8()));
}

} // namespace
