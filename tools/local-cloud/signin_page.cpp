/*
 * Answers the browser side of sign-in in two steps. The GET form carries redirect_uri and state as
 * hidden fields, and its POST turns the typed name into an account and a code, then sends the
 * browser to the callback with both code and state. Both steps compare redirect_uri with the same
 * callback address and answer 400 when it differs. The callback itself reads neither value and
 * shows a fixed page.
 */
#include "signin_page.h"

#include <QUrl>
#include <QUrlQuery>

namespace quillmarsh::localcloud {

namespace {

// The match is on the whole text, so a trailing slash or an added query in redirect_uri is enough
// to be refused.
QString callbackUrl(const CloudServices &services) {
    return services.baseUrl + QStringLiteral("/api/v1/auth/wechat/callback");
}

QString escaped(const QString &text) {
    return text.toHtmlEscaped();
}

CloudReply form(const CloudServices &services, const ReceivedRequest &request) {
    const QString redirect = request.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (redirect != callbackUrl(services)) {
        return CloudReply::html(QStringLiteral("<h1>redirect_uri is not this service's callback</h1>"), 400);
    }
    // Both values end up inside quoted attributes, so quotes and angle brackets in them must be
    // escaped. The two-argument arg() fills both places in one pass; a "%2" within the first value
    // is left as it is.
    return CloudReply::html(
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Local cloud sign-in</title>"
                       "</head><body><h1>Sign in as</h1><form method=\"post\" action=\"/connect/qrconnect\">"
                       "<input type=\"hidden\" name=\"redirect_uri\" value=\"%1\">"
                       "<input type=\"hidden\" name=\"state\" value=\"%2\">"
                       "<label>Name <input name=\"name\" required></label><br>"
                       "<label>E-mail (optional) <input name=\"email\"></label><br>"
                       "<button type=\"submit\">Sign in</button></form></body></html>")
            .arg(escaped(redirect), escaped(state)));
}

CloudReply signIn(CloudServices &services, const ReceivedRequest &request) {
    // Form encoding writes a space as "+", which QUrlQuery leaves alone, so it is replaced before
    // parsing. A typed plus arrives as "%2B" and is decoded only later: "Ann+B%2BC" becomes "Ann
    // B+C".
    const QUrlQuery fields(QString::fromUtf8(request.body).replace('+', ' '));
    const QString redirect = fields.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString name = fields.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded).trimmed();
    // The hidden field comes back from the browser and is compared again. The name is already
    // trimmed, so one made of spaces counts as missing.
    if (redirect != callbackUrl(services) || name.isEmpty()) {
        return CloudReply::html(QStringLiteral("<h1>A name and this service's callback are required</h1>"),
                                400);
    }
    const int64_t accountId = services.accounts.accountFor(
        name, fields.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded).trimmed());
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("code"),
                        services.accounts.issueCode(accountId, services.options.codeLifetime.count()));
    answer.addQueryItem(QStringLiteral("state"),
                        fields.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    QUrl target(redirect);
    target.setQuery(answer);
    return CloudReply::redirect(target.toEncoded());
}

} // namespace

// The handlers keep a reference to services, which must outlive the router's use of them.
void addSignInPage(CloudRouter &router, CloudServices &services) {
    router.add(
        "GET", QStringLiteral("/connect/qrconnect"),
        [&services](const ReceivedRequest &request, const QStringList &) { return form(services, request); });
    router.add("POST", QStringLiteral("/connect/qrconnect"),
               [&services](const ReceivedRequest &request, const QStringList &) {
                   return signIn(services, request);
               });
    router.add("GET", QStringLiteral("/api/v1/auth/wechat/callback"),
               [](const ReceivedRequest &, const QStringList &) {
                   return CloudReply::html(
                       QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                      "<title>Local cloud sign-in done</title></head>"
                                      "<body><p>已登录，可以关闭此页。</p></body></html>"));
               });
}

} // namespace quillmarsh::localcloud
