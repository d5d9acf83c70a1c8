#include "net/http_error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kolvex::net {
namespace {

QString describe(const QString &kind, const QString &message, const QUrl &url)
{
    return QStringLiteral("HttpException [%1]: %2, uri=%3").arg(kind, message, url.toString());
}

}  // namespace

QString serverMessage(const QByteArray &body)
{
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed);
    if (document.isObject()) {
        // The daemon's {"Message", "Code", "Type"}; Google's and Firebase's {"error": {"message"}}.
        const QJsonObject object = document.object();
        if (const QJsonValue message = object.value(QStringLiteral("Message")); message.isString())
            return message.toString();
        if (const QJsonValue error = object.value(QStringLiteral("error")); error.isObject()) {
            if (const QJsonValue message = error.toObject().value(QStringLiteral("message")); message.isString())
                return message.toString();
        }
        return {};
    }
    // A short plain-text answer (the daemon's guards answer so); a web page is not a message.
    if (trimmed.size() > 200 || trimmed.startsWith('<') || trimmed.contains('\0'))
        return {};
    return QString::fromUtf8(trimmed).simplified();
}

QString failureText(const Response &response, const QUrl &url, const Limits &limits, bool withServerMessage)
{
    switch (response.outcome) {
    case Outcome::unsupportedUrl:
        return describe(QStringLiteral("unsupported URL"), response.errorText, url);
    case Outcome::connectTimeout:
        return describe(QStringLiteral("connection timeout"),
                        QStringLiteral("no connection within %1 ms").arg(limits.connect.count()), url);
    case Outcome::responseTimeout:
        return describe(QStringLiteral("receive timeout"),
                        QStringLiteral("no data received for %1 ms").arg(limits.response.count()), url);
    case Outcome::idleTimeout:
        return describe(QStringLiteral("receive timeout"),
                        QStringLiteral("no data received for %1 ms").arg(limits.idle.count()), url);
    case Outcome::totalTimeout:
        return describe(QStringLiteral("timeout"),
                        QStringLiteral("no complete answer within %1 ms").arg(limits.total.count()), url);
    case Outcome::tooLarge:
        return describe(QStringLiteral("too large"),
                        response.contentLength >= 0 ? QStringLiteral("%1 bytes announced").arg(response.contentLength)
                                                    : QStringLiteral("body over the size limit"),
                        url);
    case Outcome::transportError:
        return describe(QStringLiteral("connection error"), response.errorText, url);
    case Outcome::stopped:
        return describe(QStringLiteral("stopped"), QStringLiteral("the body was not read to its end"), url);
    case Outcome::answered:
        break;
    }
    QString status = response.reason.isEmpty() ? QStringLiteral("status %1").arg(response.status)
                                               : QStringLiteral("status %1 (%2)").arg(response.status).arg(response.reason);
    if (const QString message = withServerMessage ? serverMessage(response.body) : QString(); !message.isEmpty())
        status += QStringLiteral(": ") + message;
    return describe(QStringLiteral("bad response"), status, url);
}

Response successOrThrow(Response response, const QUrl &url, const Limits &limits, bool withServerMessage)
{
    if (!response.succeeded())
        throw HttpError(failureText(response, url, limits, withServerMessage));
    return response;
}

}  // namespace kolvex::net
