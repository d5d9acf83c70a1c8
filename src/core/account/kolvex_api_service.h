#pragma once

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include "net/http.h"

#include <memory>
#include <optional>

namespace kolvex {

// Client of the platform's REST API: JSON POSTs naming the fandom project in "x-kolvex-fandom".
// A reply outside 200-299 becomes a KolvexApiError with the body's code and message; a request
// that gets no reply, or no whole reply within the limits (30 s each by default), fails with
// HttpClientError.
class KolvexApiService {
public:
    // No fandom: the primary project's id. No base URL: the platformApiBaseUrl deployment setting.
    explicit KolvexApiService(std::optional<QString> fandom = {}, std::optional<QString> baseUrl = {});
    ~KolvexApiService();
    KolvexApiService(const KolvexApiService &) = delete;
    KolvexApiService &operator=(const KolvexApiService &) = delete;

    const QString &fandom() const { return m_fandom; }
    const QString &baseUrl() const { return m_baseUrl; }
    void setLimits(net::Limits limits) { m_limits = limits; }

    // path begins with "/" and is appended to the base URL; body must be a JSON object.
    // Returns the reply body (an empty reply is an empty object).
    QCoro::Task<nlohmann::json> post(QString path, nlohmann::json body);

private:
    QString m_fandom;
    QString m_baseUrl;
    net::Limits m_limits{std::chrono::seconds(30), std::chrono::seconds(30), std::chrono::seconds(30)};
};

// The reply body as a diagnostic text: JSON with the values of "token" (and any other token or
// password entry) masked; a body that is not JSON is described, never written out.
QString maskedBodyText(const QByteArray &body);

// "code"/"message" of a refused reply's body, as the error the caller gets (KolvexApiError, or
// ApiTypeError for a code that is not a number or a message that is not text).
[[noreturn]] void throwRefusal(const nlohmann::json &body);

}  // namespace kolvex
