#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

#include "net/http.h"
#include "net/http_error.h"

namespace kolvex {

// CDN downloads and daemon calls of the pin pipeline, through the app's HTTP layer. Limits: no
// sign of a connection within connectTimeout aborts the request as a connection time-out; no
// data moving in either direction for receiveTimeout aborts it as a receive time-out. Only http
// and https URLs are fetched. A download with a final status outside 200..299 is raised as a
// failure (HttpError), like a transport error; the daemon calls give the answer as it came, for
// the caller to check (net::successOrThrow).
class PinHttpClient {
public:
    PinHttpClient(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout);

    // A download of at most maxBytes (negative: no limit); a longer one fails as too large.
    QCoro::Task<net::Response> get(QUrl url, qint64 maxBytes = -1);
    // POST of a multipart/form-data body with one file part named "file"; not checked.
    QCoro::Task<net::Response> postFile(QUrl url, QString fileName, QByteArray content);
    // POST without a body; not checked.
    QCoro::Task<net::Response> post(QUrl url);
    // POST without a body whose answer nobody waits for; failures are dropped.
    void postDetached(const QUrl &url);

    const net::Limits &limits() const { return m_limits; }

private:
    net::Limits m_limits;
};

// The multipart/form-data body of one file part named "file" and its boundary.
struct MultipartFile {
    QByteArray boundary;
    QByteArray body;
};
MultipartFile multipartFileBody(const QString &fileName, const QByteArray &content);

}  // namespace kolvex
