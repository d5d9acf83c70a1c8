#include "pin_http_client.h"

#include "pinning/failure_text.h"

#include <QLocale>
#include <QRandomGenerator>

namespace kolvex {

MultipartFile multipartFileBody(const QString &fileName, const QByteArray &content)
{
    // 128 random bits: the chance that the boundary occurs in the content is negligible.
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), 4);
    MultipartFile part;
    part.boundary = "kolvex-" + random.toHex();
    part.body.reserve(content.size() + 256);
    part.body += "--" + part.boundary + "\r\n";
    part.body += "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                 contentDispositionFileName(fileName) + "\"\r\n";
    part.body += "Content-Type: application/octet-stream\r\n\r\n";
    part.body += content;
    part.body += "\r\n--" + part.boundary + "--\r\n";
    return part;
}

PinHttpClient::PinHttpClient(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout)
    : m_limits{connectTimeout, receiveTimeout, receiveTimeout}
{
}

QCoro::Task<net::Response> PinHttpClient::get(QUrl url, qint64 maxBytes)
{
    net::Request request = net::Request::get(url).withLimits(m_limits);
    request.maxBodyBytes = maxBytes;
    net::Response response = co_await net::send(std::move(request));
    if (response.outcome == net::Outcome::tooLarge) {
        const qint64 size = response.contentLength >= 0 ? response.contentLength : maxBytes;
        const QString sizeText = QLocale::c().formattedDataSize(size);
        throw PinFailure(response.contentLength >= 0 ? QStringLiteral("CDN download too large (%1)").arg(sizeText)
                                                     : QStringLiteral("CDN download too large (over %1)").arg(sizeText));
    }
    // A CDN's error body is its own business (often a web page); the status says enough.
    co_return net::successOrThrow(std::move(response), url, m_limits, false);
}

QCoro::Task<net::Response> PinHttpClient::postFile(QUrl url, QString fileName, QByteArray content)
{
    const MultipartFile part = multipartFileBody(fileName, content);
    net::Request request = net::Request::post(url, "multipart/form-data; boundary=" + part.boundary, part.body)
                               .withLimits(m_limits);
    // The connection stays open for the next upload; without Nagle that one is not held back.
    request.lowDelay = true;
    co_return co_await net::send(std::move(request));
}

QCoro::Task<net::Response> PinHttpClient::post(QUrl url)
{
    co_return co_await net::send(net::Request::post(url, "application/octet-stream", {}).withLimits(m_limits));
}

void PinHttpClient::postDetached(const QUrl &url)
{
    // The task runs to its end on its own; its answer and failures are dropped.
    net::send(net::Request::post(url, "application/octet-stream", {}).withLimits(m_limits));
}

}  // namespace kolvex
