#pragma once

#include <QByteArray>
#include <QString>

namespace kolvex {

// The file name as a quoted-string value of a multipart Content-Disposition header:
// UTF-8, with '"', CR and LF percent-escaped so the name can never end the header or the part.
QByteArray contentDispositionFileName(const QString &fileName);

// The multipart/form-data body of one file part named "file" and its boundary.
struct MultipartFile {
    QByteArray boundary;
    QByteArray body;
};
MultipartFile multipartFileBody(const QString &fileName, const QByteArray &content);

}  // namespace kolvex
