/*
 * Captures stack traces for errors and turns exceptions into text. An AppError stores its trace as
 * it is built; failureReport() later takes that trace, or captures one on the spot when there is
 * none, and puts it after the message from errorText().
 */
#include "util/app_error.h"

#include <QStringList>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace kolvex {

QString captureBacktrace(int skipFrames)
{
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    std::unique_ptr<char *, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    if (!symbols)
        return {};
    QStringList lines;
    for (int i = skipFrames; i < count; ++i) {
        QString line = QString::fromLocal8Bit(symbols.get()[i]);
        // "binary(mangled+0x12) [0x...]": demangle the symbol part when there is one.
        const auto open = line.indexOf(u'(');
        const auto plus = line.indexOf(u'+', open);
        // For "app(_Z3foov+0x12)", open is 3 and plus is 11, so the seven characters between them
        // become "foo()". With "app(+0x12)" plus is just open + 1 and the line stays as it is.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> name(
                abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
            if (status == 0 && name)
                line = line.left(open + 1) + QString::fromUtf8(name.get()) + line.mid(plus);
        }
        lines << QStringLiteral("#%1 %2").arg(i - skipFrames).arg(line);
    }
    return lines.join(u'\n');
}

// The 2 leaves out captureBacktrace() and this constructor, so the trace starts nearer the throw.
AppError::AppError(const QString &message)
    : std::runtime_error(message.toStdString()), m_backtrace(captureBacktrace(2))
{
}

// The pointer must hold an exception: rethrowing a null one is undefined.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString failureReport(const std::exception_ptr &error)
{
    QString trace;
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        trace = e.backtrace();
    } catch (...) {
    }
    if (trace.isEmpty())
        trace = captureBacktrace(1);
    return errorText(error) + QStringLiteral("\n\n") + trace;
}

}  // namespace kolvex
