/*
 * Turns a caught exception into text, cuts a text to the length a row stores, and takes an
 * upload's file name from a URL.
 */
#include "pinning/failure_text.h"

#include <nlohmann/json.hpp>

#include "ipfs/node_api.h"

namespace kolvex {

QString failureTextOf(const std::exception_ptr &error)
{
    try {
        // Rethrown to find its type again. Handlers are tried in order, so the specific ones must
        // stay above std::exception.
        std::rethrow_exception(error);
    } catch (const PinFailure &e) {
        return QStringLiteral("Exception: ") + e.message();
    } catch (const NodeAnswerError &e) {
        return QStringLiteral("Exception: ") + e.message();
    } catch (const nlohmann::json::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString recordedFailureText(QString text)
{
    text.replace(u'\n', u' ');
    if (text.size() <= kFailureTextLimit)
        return text;
    qsizetype cut = kFailureTextLimit;
    // The text is longer than the limit here, so the unit at index 300 exists. A pair at 299 and
    // 300 moves the cut to 299.
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    text.truncate(cut);
    text.append(QChar(0x2026));
    return text;
}

std::optional<QString> uploadFileName(const QUrl &url)
{
    // Split while still encoded, so an escaped slash is no separator: "/a/b%2Fc.png" gives
    // "b/c.png". A path ending in a slash gives an empty name, not none.
    QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.isEmpty())
        return std::nullopt;
    const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

}  // namespace kolvex
