#pragma once

#include <QString>
#include <QUrl>

#include "net/http.h"
#include "util/app_error.h"

namespace kolvex {

// A failed HTTP exchange. The message names the kind of failure in brackets, what happened and
// the URL, e.g.
// "HttpException [connection error]: Connection refused, uri=https://cdn.example/a.png".
class HttpError : public AppError {
public:
    using AppError::AppError;
};

namespace net {

// The failure text of a response that did not succeed (no answer, or a status outside
// 200..299); limits name the waits a time-out text reports. With withServerMessage, a refusal's
// text carries the server's own message where its body has one ({"Message": ...} as the daemon
// answers, or a short plain text).
QString failureText(const Response &response, const QUrl &url, const Limits &limits, bool withServerMessage = true);

// The server's own message in an error answer's body; empty when it has none worth showing.
QString serverMessage(const QByteArray &body);

// Returns the response when it succeeded, raises HttpError with failureText otherwise.
Response successOrThrow(Response response, const QUrl &url, const Limits &limits, bool withServerMessage = true);

}  // namespace net
}  // namespace kolvex
