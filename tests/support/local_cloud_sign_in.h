#pragma once

#include "local_cloud_server.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <memory>

namespace quillmarsh::test {

// Signs in through the stand-in's page as a browser would; answers the redirect it gives.
inline QUrl signInThroughPage(const localcloud::LocalCloudServer &server, const QString &name,
                              const QString &state = QStringLiteral("quillmarsh_1")) {
    QNetworkAccessManager browser;
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("redirect_uri"), server.apiBaseUrl() + "/auth/wechat/callback");
    fields.addQueryItem(QStringLiteral("state"), state);
    fields.addQueryItem(QStringLiteral("name"), name);
    QNetworkRequest request(QUrl(server.baseUrl() + "/connect/qrconnect"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // The redirect has to remain the final reply: once it is followed, its Location header is
    // gone.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(30000);
    std::unique_ptr<QNetworkReply> reply(browser.post(request, fields.toString(QUrl::FullyEncoded).toUtf8()));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // finished also comes after an error or the 30 second timeout, so the wait ends; a reply
    // without a Location header gives an empty URL.
    loop.exec();
    return QUrl(QString::fromUtf8(reply->rawHeader("Location")));
}

// The code of a fresh sign-in as the named account.
inline QString signInCode(const localcloud::LocalCloudServer &server, const QString &name) {
    return QUrlQuery(signInThroughPage(server, name)).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
}

} // namespace quillmarsh::test
