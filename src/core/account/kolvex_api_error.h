#pragma once

#include <QString>

#include "util/app_error.h"

namespace kolvex {

// A refused platform API request: the server's code and message from the reply body, or -1
// and a message of the app. what()/message() is the message alone (what the login screen shows);
// toString() is the text form "KolvexApiError({code}): {message}".
class KolvexApiError : public AppError {
public:
    explicit KolvexApiError(const QString &message, int code = -1) : AppError(message), m_code(code) {}

    int code() const { return m_code; }
    QString toString() const { return QStringLiteral("KolvexApiError(%1): %2").arg(m_code).arg(message()); }

private:
    int m_code;
};

// An entry of a reply body that has the wrong type (e.g. a "code" that is text, a "token" that is
// a number). Kept apart from KolvexApiError: it is a fault of the server, not a refusal.
class ApiTypeError : public AppError {
public:
    using AppError::AppError;
};

// A request that got no HTTP reply (connection refused, name resolution, transport failure), or a
// success reply whose body is not a JSON object. Carries the HTTP client's own error text.
class HttpClientError : public AppError {
public:
    HttpClientError(const QString &message, int networkError) : AppError(message), m_networkError(networkError) {}
    // QNetworkReply::NetworkError, or 0 when the transport worked but the body could not be read.
    int networkError() const { return m_networkError; }

private:
    int m_networkError;
};

}  // namespace kolvex
