/*
 * Splits a token at its dots, decodes the middle part from base64url and parses it as JSON, giving
 * none at whichever step fails.
 */
#include "firebase/auth/jwt_claims.h"

#include <QByteArray>
#include <QStringList>

namespace kolvex {

std::optional<nlohmann::json> decodeJwtClaims(const QString &token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &payload = *decoded;
    // With exceptions off, bad JSON comes back as a discarded value, which the object check also
    // turns away.
    auto claims = nlohmann::json::parse(payload.constData(), payload.constData() + payload.size(), nullptr, false);
    if (!claims.is_object())
        return std::nullopt;
    return claims;
}

}  // namespace kolvex
