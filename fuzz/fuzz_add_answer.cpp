// The daemon's add answer: a CID text, or the JSON decoder's own error; nothing else.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "pinning/pin_service.h"

using namespace kolvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        (void)cidOfAddAnswer(body);
    } catch (const nlohmann::json::exception &) {
    }
    return 0;
}
