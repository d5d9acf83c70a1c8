#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

#include "net/http.h"
#include "net/http_error.h"
#include "net/multipart.h"

namespace kolvex {

// CDN downloads of the pin pipeline, through the app's HTTP layer. Limits: no sign of a
// connection within connectTimeout aborts the request as a connection time-out; no data moving
// for receiveTimeout aborts it as a receive time-out. Only http and https URLs are fetched. A
// final status outside 200..299 is raised as a failure (HttpError), like a transport error.
class PinHttpClient {
public:
    PinHttpClient(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout);

    // A download of at most maxBytes (negative: no limit); a longer one fails as too large.
    QCoro::Task<net::Response> get(QUrl url, qint64 maxBytes = -1);

    const net::Limits &limits() const { return m_limits; }

private:
    net::Limits m_limits;
};

}  // namespace kolvex
