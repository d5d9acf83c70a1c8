// The stored failure text: no line feed, at most 300 code units and the ellipsis, never half a
// surrogate pair at the cut.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pinning/failure_text.h"

using namespace kolvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString stored = recordedFailureText(raw);
    if (stored.contains(u'\n') || stored.size() > kFailureTextLimit + 1)
        std::abort();
    if (raw.size() <= kFailureTextLimit) {
        if (stored.size() != raw.size())
            std::abort();
        return 0;
    }
    if (stored.back() != QChar(0x2026))
        std::abort();
    const QString kept = stored.chopped(1);
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        std::abort();
    QString expected = raw.left(kept.size());
    expected.replace(u'\n', u' ');
    if (kept != expected)
        std::abort();
    return 0;
}
