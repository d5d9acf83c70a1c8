#include "net/multipart.h"

#include <QRandomGenerator>

namespace kolvex {

QByteArray contentDispositionFileName(const QString &fileName)
{
    QByteArray out;
    const QByteArray utf8 = fileName.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "%22";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        default:
            out += c;
        }
    }
    return out;
}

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

}  // namespace kolvex
