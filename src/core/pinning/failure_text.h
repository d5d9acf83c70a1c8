#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

#include "net/multipart.h"
#include "util/app_error.h"

namespace kolvex {

// A failure of the pin sequence itself (bad status, empty CID); its text form is
// "Exception: " + message.
class PinFailure : public AppError {
public:
    using AppError::AppError;
};

inline constexpr qsizetype kFailureTextLimit = 300;

// The text form of any failure of one pin attempt: "Exception: {message}" for PinFailure,
// the HTTP client's and the JSON decoder's own descriptions otherwise.
QString failureTextOf(const std::exception_ptr &error);

// What is stored in error_message: line breaks as spaces, at most 300 UTF-16 code units and
// then "…". A cut never splits a surrogate pair (it falls one unit earlier instead).
QString recordedFailureText(QString text);

// The last segment of the URL's path, percent-decoded; none when the path has no segment.
std::optional<QString> uploadFileName(const QUrl &url);

}  // namespace kolvex
