/*
 * Lets tests make HTTP calls as plain blocking functions and supplies inputs for sign-in. Both
 * HTTP helpers go through one coroutine, which wait() runs to its end, and the HttpAnswer they
 * return can be passed on to jsonOf(). The emulator address and the token builder use no network.
 */
#pragma once

// Helpers shared by the sign-in tests: the Node peers, small HTTP calls, the Auth emulator's
// address and a capture of this process's standard output.

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <QCoroNetwork>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "support/test_support.h"

namespace kolvex::test {

struct HttpAnswer {
    // Stays 0 when no HTTP response arrived, for instance after a refused connection.
    int status = 0;
    QByteArray body;
};

// The arguments are taken by value so that the coroutine owns them across its suspension.
inline QCoro::Task<HttpAnswer> httpRequestTask(QByteArray method, QString url, QByteArray body, QByteArray contentType)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Deletion is deferred because the coroutine may resume from within a signal of this very
    // reply.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network.sendCustomRequest(request, method, body), [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();
    co_return HttpAnswer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

inline HttpAnswer httpGet(const QString &url)
{
    return wait(httpRequestTask("GET", url, {}, {}));
}

inline HttpAnswer httpPostJson(const QString &url, const nlohmann::json &body)
{
    return wait(httpRequestTask("POST", url, QByteArray::fromStdString(body.dump()), "application/json"));
}

inline nlohmann::json jsonOf(const HttpAnswer &answer)
{
    // Throws when the body is not valid JSON, an empty body included.
    return nlohmann::json::parse(answer.body.toStdString());
}

// "host:port" of the Auth emulator that the ctest fixture started.
inline QString authEmulatorHost()
{
    QFile file(qEnvironmentVariable("KOLVEX_AUTH_EMULATOR_FILE"));
    // An unset variable or an unreadable file gives an empty string, which the caller has to
    // check.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// An unsigned custom token of the kind the platform mints (accepted by the Auth emulator).
inline QString unsignedCustomToken(const QString &uid, const QString &project = QStringLiteral("kolvex-prod-4b6e"))
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const std::string account = "firebase-adminsdk@" + project.toStdString() + ".iam.gserviceaccount.com";
    const nlohmann::json header = {{"alg", "none"}, {"typ", "JWT"}};
    // Times are in seconds, and the token is valid for one hour from now.
    const nlohmann::json claims = {
        {"uid", uid.toStdString()}, {"iss", account}, {"sub", account},
        {"aud", "https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit"},
        {"iat", now}, {"exp", now + 3600}};
    auto part = [](const nlohmann::json &j) {
        return QByteArray::fromStdString(j.dump()).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // A JWT has three parts split by dots; the final dot leaves the signature empty, in line with
    // "alg" being "none".
    return QString::fromLatin1(part(header) + '.' + part(claims) + '.');
}

}  // namespace kolvex::test
