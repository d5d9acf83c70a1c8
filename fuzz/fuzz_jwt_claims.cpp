// JWT claims from any text: an object, or none.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "firebase/auth/jwt_claims.h"

using namespace kolvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString token = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto claims = decodeJwtClaims(token);
    if (claims && !claims->is_object())
        std::abort();
    return 0;
}
