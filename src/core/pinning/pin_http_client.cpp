/*
 * Sends a download through the HTTP layer under the client's limits, reports an oversized body as
 * a PinFailure with a readable size, and leaves the other outcomes to net::successOrThrow.
 */
#include "pin_http_client.h"

#include "pinning/failure_text.h"

#include <QLocale>

namespace kolvex {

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
        // A negative contentLength means the server announced no size, so the text can only say
        // the body went over maxBytes; otherwise it names the announced size.
        const qint64 size = response.contentLength >= 0 ? response.contentLength : maxBytes;
        const QString sizeText = QLocale::c().formattedDataSize(size);
        throw PinFailure(response.contentLength >= 0 ? QStringLiteral("CDN download too large (%1)").arg(sizeText)
                                                     : QStringLiteral("CDN download too large (over %1)").arg(sizeText));
    }
    // A CDN's error body is its own business (often a web page); the status says enough.
    co_return net::successOrThrow(std::move(response), url, m_limits, false);
}

}  // namespace kolvex
