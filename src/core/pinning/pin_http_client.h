#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

#include "util/app_error.h"

namespace kolvex {

// A failed HTTP exchange. The message is the client's own description: the kind of failure
// in brackets, what happened and the URL, e.g.
// "HttpException [connection error]: Connection refused, uri=http://127.0.0.1:5001/api/v0/add".
class HttpError : public AppError {
public:
    using AppError::AppError;
};

struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// One HTTP client for CDN downloads and daemon calls. Connections are kept alive and reused.
// Limits: no sign of a connection within connectTimeout aborts the request as a connection
// time-out; no data moving in either direction for receiveTimeout aborts it as a receive
// time-out. A final status outside 200..299 is raised as a failure, like a transport error.
// Only http and https URLs are fetched.
class PinHttpClient {
public:
    PinHttpClient(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout);

    QCoro::Task<HttpAnswer> get(QUrl url);
    // POST of a multipart/form-data body with one file part named "file".
    QCoro::Task<HttpAnswer> postFile(QUrl url, QString fileName, QByteArray content);
    // POST without a body whose answer nobody waits for; failures are dropped.
    void postDetached(const QUrl &url);

    QNetworkAccessManager &manager() { return m_manager; }

private:
    QCoro::Task<HttpAnswer> send(QNetworkRequest request, QByteArray body, bool isPost);

    QNetworkAccessManager m_manager;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_receiveTimeout;
};

// The multipart/form-data body of one file part named "file" and its boundary.
struct MultipartFile {
    QByteArray boundary;
    QByteArray body;
};
MultipartFile multipartFileBody(const QString &fileName, const QByteArray &content);

}  // namespace kolvex
