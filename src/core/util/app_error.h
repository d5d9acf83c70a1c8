#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace kolvex {

// The stack of the calling thread, one frame a line (demangled where possible).
QString captureBacktrace(int skipFrames = 1);

// Base of the app's own errors: a message, and the stack where it was raised.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message);
    explicit AppError(const char *message) : AppError(QString::fromUtf8(message)) {}

    QString message() const { return QString::fromUtf8(what()); }
    const QString &backtrace() const { return m_backtrace; }

private:
    QString m_backtrace;
};

// Text of any exception: AppError and std::exception give their message.
QString errorText(const std::exception_ptr &error);

// "{text}\n\n{stack trace}": the start-up error screen's report. The stack is the one
// captured where an AppError was raised, else the one of the catching site.
QString failureReport(const std::exception_ptr &error);

}  // namespace kolvex
