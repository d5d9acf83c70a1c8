// Asset URL → upload file name → multipart header value: the value can never end the quoted
// string, the header line or the part.
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pinning/failure_text.h"

using namespace kolvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QUrl url(text);
    const std::optional<QString> name = uploadFileName(url);
    const QByteArray value = contentDispositionFileName(name.value_or(text));
    if (value.contains('"') || value.contains('\r') || value.contains('\n'))
        std::abort();
    return 0;
}
