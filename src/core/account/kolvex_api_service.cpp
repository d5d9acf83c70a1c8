#include "account/kolvex_api_service.h"

#include <QNetworkReply>
#include <QUrl>

#include <cmath>
#include <limits>

#include "account/kolvex_api_error.h"
#include "config/deployment_settings.h"
#include "config/project_registry.h"
#include "net/http_error.h"
#include "util/logging.h"

namespace kolvex {
namespace {

bool isSecretKey(const std::string &key)
{
    auto endsWith = [&](std::string_view suffix) {
        return key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return key == "token" || key == "password" || endsWith("Token") || endsWith("_token");
}

void maskSecrets(nlohmann::ordered_json &value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(it.key()))
                it.value() = "***";
            else
                maskSecrets(it.value());
        }
    } else if (value.is_array()) {
        for (auto &element : value)
            maskSecrets(element);
    }
}

// The URL as a diagnostic text: a password in its user info is never written.
QString displayUrl(const QString &url)
{
    const QUrl parsed(url);
    return parsed.password().isEmpty() ? url : parsed.toString(QUrl::RemovePassword);
}

}  // namespace

KolvexApiService::KolvexApiService(std::optional<QString> fandom, std::optional<QString> baseUrl)
    : m_fandom(fandom.value_or(primaryProject().projectId)),
      m_baseUrl(baseUrl.value_or(config::deploymentSettings().platformApiBaseUrl))
{
}

KolvexApiService::~KolvexApiService() = default;

QString maskedBodyText(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    auto parsed = nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_discarded())
        return QStringLiteral("<%1 bytes, not JSON>").arg(body.size());
    maskSecrets(parsed);
    return QString::fromStdString(parsed.dump());
}

void throwRefusal(const nlohmann::json &body)
{
    int code = -1;
    QString message = QStringLiteral("Unknown error");
    if (auto it = body.find("code"); it != body.end() && !it->is_null()) {
        if (!it->is_number())
            throw ApiTypeError(QStringLiteral("Error reply: \"code\" is not a number: %1")
                                   .arg(QString::fromStdString(it->dump())));
        if (it->is_number_float()) {
            const double truncated = std::trunc(it->get<double>());
            if (!std::isfinite(truncated) || truncated < std::numeric_limits<int>::min()
                || truncated > std::numeric_limits<int>::max())
                throw ApiTypeError(QStringLiteral("Error reply: \"code\" is out of range: %1")
                                       .arg(QString::fromStdString(it->dump())));
            code = static_cast<int>(truncated);
        } else if (it->is_number_unsigned()) {
            const auto value = it->get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                throw ApiTypeError(QStringLiteral("Error reply: \"code\" is out of range: %1").arg(value));
            code = static_cast<int>(value);
        } else {
            const auto value = it->get<std::int64_t>();
            if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
                throw ApiTypeError(QStringLiteral("Error reply: \"code\" is out of range: %1").arg(value));
            code = static_cast<int>(value);
        }
    }
    if (auto it = body.find("message"); it != body.end() && !it->is_null()) {
        if (!it->is_string())
            throw ApiTypeError(QStringLiteral("Error reply: \"message\" is not text: %1")
                                   .arg(QString::fromStdString(it->dump())));
        message = QString::fromStdString(it->get<std::string>());
    }
    throw KolvexApiError(message, code);
}

QCoro::Task<nlohmann::json> KolvexApiService::post(QString path, nlohmann::json body)
{
    const QString url = m_baseUrl + path;
    qCInfo(lcApi).noquote() << QStringLiteral("POST %1  fandom=%2").arg(displayUrl(url), m_fandom);

    // Every status is an answer: a 3xx is not followed but refused like any other non-2xx.
    net::Request request = net::Request::post(QUrl(url), "application/json", QByteArray::fromStdString(body.dump()))
                               .header("x-kolvex-fandom", m_fandom.toUtf8())
                               .withLimits(m_limits);
    const net::Response response = co_await net::send(std::move(request));
    if (!response.answered()) {
        const bool timedOut = response.outcome == net::Outcome::connectTimeout ||
                              response.outcome == net::Outcome::responseTimeout ||
                              response.outcome == net::Outcome::idleTimeout;
        throw HttpClientError(net::failureText(response, QUrl(displayUrl(url)), m_limits),
                              timedOut ? int(QNetworkReply::TimeoutError) : response.networkError);
    }

    const int statusCode = response.status;
    const QByteArray &raw = response.body;
    qCInfo(lcApi).noquote() << QStringLiteral("%1 %2").arg(statusCode).arg(maskedBodyText(raw));

    nlohmann::json reply_body = nlohmann::json::object();
    if (!raw.trimmed().isEmpty()) {
        auto parsed = nlohmann::json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
        if (parsed.is_object())
            reply_body = std::move(parsed);
        else if (statusCode >= 200 && statusCode <= 299)
            throw HttpClientError(QStringLiteral("The platform API answered %1 with a body that is not a JSON object")
                                      .arg(statusCode),
                                  0);
        // A refused reply whose body is not an object carries no code or message: the defaults apply.
    }

    if (statusCode >= 200 && statusCode <= 299)
        co_return reply_body;
    throwRefusal(reply_body);
}

}  // namespace kolvex
