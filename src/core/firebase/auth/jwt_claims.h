#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kolvex {

// The claims (payload) of a JWT, decoded without checking its signature; none when the text is
// not a JWT with a JSON object payload. Only for reading our own tokens' fields (uid, expiry):
// a token's authenticity is the issuer's concern.
std::optional<nlohmann::json> decodeJwtClaims(const QString &token);

}  // namespace kolvex
