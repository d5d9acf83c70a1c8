// fake-cdn: a stand-in for the image CDN of the collection documents.
//
//   fake-cdn [--host 127.0.0.1] [--port 0] [--pictures]
//                                           prints "listening on <host>:<port>" once it serves
//   fake-cdn --write-pictures DIR           reads URL paths from stdin, one a line ("/img/a.png"),
//                                           writes each one's picture to DIR/<path> and exits, so a
//                                           real web server can serve the same bytes from files
//
// GET (or HEAD) of any path answers 200 with image bytes generated from the path alone, so the
// same path always gives the same bytes (and so the same CID) and different paths give different
// ones. By default the bytes are a PNG signature followed by pseudo-random bytes seeded by the
// path (they never decode), 4096 of them unless the query says otherwise. With --pictures (or
// FAKE_CDN_PICTURES=1) every answer is a real 256x256 PNG instead: a soft gradient with a simple
// shape, its colours drawn from a hash of the path; size= is then ignored. Each path's picture
// is drawn once and kept (up to 256 MiB of them), as a CDN serves a stored file.
//
// Query switches (per request; the query is not part of the seed):
//   size=<bytes>        length of the image (at least 8, the signature); not in pictures mode
//   status=<code>       answer with this status: 206 sends the whole image with a Content-Range,
//                       other codes send a short text body
//   delay=<ms>          send nothing for <ms> (slow server; the connection stays open)
//   waitFor=<file>      send nothing until <file> exists (a slow server a test releases)
//   bodyDelay=<ms>      send the status line and headers, then the body after <ms>
//   stallAfter=<bytes>  send the status line, headers and this many body bytes, then nothing more
//                       (the connection stays open: a server stuck mid-body)
//   chunked=1           send the body with chunked transfer coding (no Content-Length)
//   drop=1              close the connection without answering
//   truncate=<bytes>    announce the whole image, send only this many bytes, then close
//   redirect=<url>      answer 302 with Location <url>
//   type=<media type>   the Content-Type of a 200 or 206 answer (default image/png)
//   busy=<n>            the first n requests of this URL answer 429 with "Retry-After: <retryAfter>"
//                       (seconds, default 1), as a CDN shedding load does; later ones as usual
// A GET with a single "Range: bytes=..." (a-b, a- or -n) answers 206 with that part and its
// Content-Range; a range that starts past the end answers 416 with "Content-Range: bytes */<size>".
// Other Range forms are ignored (200, the whole image), as a server may.
// The same switches apply to every request when set in the environment: FAKE_CDN_STATUS,
// FAKE_CDN_DELAY_MS, FAKE_CDN_BODY_DELAY_MS, FAKE_CDN_DROP=1, FAKE_CDN_TRUNCATE, FAKE_CDN_SIZE,
// FAKE_CDN_STALL_AFTER, FAKE_CDN_CHUNKED=1.
// FAKE_CDN_REQUEST_LOG=<file> appends one line per request: "<METHOD> <target>".

#include <QCache>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <optional>
#include <utility>
#include <string>

#include "http_server.h"
#include "picture.h"

using kolvex::peer::HttpRequest;
using kolvex::peer::HttpResponse;
using kolvex::peer::HttpServer;

namespace {

bool g_pictures = false;

QByteArray imageBytes(const QByteArray &seedText, qint64 size)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    size = std::max<qint64>(size, signature.size());
    QByteArray out(size, Qt::Uninitialized);
    memcpy(out.data(), signature.constData(), signature.size());
    // FNV-1a of the path seeds an xorshift64 stream.
    quint64 state = 1469598103934665603ULL;
    for (const char c : seedText) {
        state ^= quint8(c);
        state *= 1099511628211ULL;
    }
    if (state == 0)
        state = 1;
    for (qint64 i = signature.size(); i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        memcpy(out.data() + i, &state, std::min<qint64>(8, size - i));
    }
    return out;
}

// The query value, else the environment's, else the fallback.
qint64 setting(const HttpRequest &r, const QString &key, const char *env, qint64 fallback)
{
    if (r.hasQueryItem(key))
        return r.queryValue(key).toLongLong();
    if (qEnvironmentVariableIsSet(env))
        return qEnvironmentVariable(env).toLongLong();
    return fallback;
}

// The [first, last] bytes a single-range "bytes=" header asks of size bytes: nullopt when the
// header is absent or not one range of that form (the whole body is sent), {-1, -1} when the range
// cannot be satisfied.
std::optional<std::pair<qint64, qint64>> requestedRange(const QByteArray &header, qint64 size)
{
    if (!header.startsWith("bytes=") || header.contains(','))
        return std::nullopt;
    const QByteArray spec = header.mid(6).trimmed();
    const auto dash = spec.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    bool okFirst = false;
    bool okLast = false;
    const QByteArray firstText = spec.left(dash).trimmed();
    const QByteArray lastText = spec.mid(dash + 1).trimmed();
    if (firstText.isEmpty()) {  // the last n bytes
        const qint64 n = lastText.toLongLong(&okLast);
        if (!okLast || n < 0)
            return std::nullopt;
        if (n == 0)
            return std::pair<qint64, qint64>{-1, -1};
        return std::pair<qint64, qint64>{std::max<qint64>(0, size - n), size - 1};
    }
    const qint64 first = firstText.toLongLong(&okFirst);
    qint64 last = lastText.isEmpty() ? size - 1 : lastText.toLongLong(&okLast);
    if (!okFirst || first < 0 || (!lastText.isEmpty() && (!okLast || last < first)))
        return std::nullopt;
    if (first >= size)
        return std::pair<qint64, qint64>{-1, -1};
    return std::pair<qint64, qint64>{first, std::min(last, size - 1)};
}

// The server answers on one thread, so the cache needs no lock.
QByteArray picture(const QByteArray &path)
{
    static QCache<QByteArray, QByteArray> drawn(256 * 1024 * 1024);
    if (const QByteArray *png = drawn.object(path))
        return *png;
    const QByteArray png = kolvex::peer::seededPng(path);
    drawn.insert(path, new QByteArray(png), png.size());
    return png;
}

HttpResponse answer(const HttpRequest &r)
{
    if (const auto path = qEnvironmentVariable("FAKE_CDN_REQUEST_LOG"); !path.isEmpty()) {
        QFile log(path);
        if (log.open(QIODevice::Append))
            log.write(r.method + ' ' + r.target + '\n');
    }
    HttpResponse response;
    if (r.method != "GET" && r.method != "HEAD") {
        response = HttpResponse::text("method not allowed\n", 405);
        return response;
    }
    if (setting(r, QStringLiteral("drop"), "FAKE_CDN_DROP", 0) == 1)
        return HttpResponse::dropConnection();
    static QHash<QByteArray, int> busyAnswers;
    if (r.hasQueryItem(QStringLiteral("busy")) && busyAnswers[r.target]++ < r.queryValue(QStringLiteral("busy")).toInt()) {
        response = HttpResponse::text("fake-cdn: busy\n", 429);
        const QString retryAfter = r.hasQueryItem(QStringLiteral("retryAfter")) ? r.queryValue(QStringLiteral("retryAfter"))
                                                                                 : QStringLiteral("1");
        response.header("Retry-After", retryAfter.toUtf8());
        return response;
    }

    const int status = int(setting(r, QStringLiteral("status"), "FAKE_CDN_STATUS", 200));
    if (r.hasQueryItem(QStringLiteral("redirect"))) {
        response = HttpResponse::text("moved\n", 302);
        response.header("Location", r.queryValue(QStringLiteral("redirect")).toUtf8());
    } else if (status == 200 || status == 206) {
        const QByteArray body = g_pictures
                                    ? picture(r.path.toUtf8())
                                    : imageBytes(r.path.toUtf8(), setting(r, QStringLiteral("size"), "FAKE_CDN_SIZE", 4096));
        const qint64 size = body.size();
        const QByteArray type = r.hasQueryItem(QStringLiteral("type")) ? r.queryValue(QStringLiteral("type")).toUtf8()
                                                                       : QByteArrayLiteral("image/png");
        const auto range = status == 200 ? requestedRange(r.header("range"), size) : std::nullopt;
        if (range && range->first < 0) {
            response = HttpResponse::text("416 Requested Range Not Satisfiable\n", 416);
            response.header("Content-Range", "bytes */" + QByteArray::number(size));
        } else if (range) {
            response = HttpResponse::bytes(body.mid(range->first, range->second - range->first + 1), type, 206);
            response.header("Content-Range", "bytes " + QByteArray::number(range->first) + '-' +
                                                 QByteArray::number(range->second) + '/' + QByteArray::number(size));
        } else {
            response = HttpResponse::bytes(body, type, status);
            if (status == 206)
                response.header("Content-Range", QByteArray("bytes 0-%1/%2")
                                                     .replace("%1", QByteArray::number(size - 1))
                                                     .replace("%2", QByteArray::number(size)));
        }
        response.header("Accept-Ranges", "bytes");
    } else {
        response = HttpResponse::text("fake-cdn: status " + QByteArray::number(status) + "\n", status);
    }
    response.header("Cache-Control", "public, max-age=31536000");
    response.delayMs = int(setting(r, QStringLiteral("delay"), "FAKE_CDN_DELAY_MS", 0));
    if (const QString gate = r.queryValue(QStringLiteral("waitFor")); !gate.isEmpty())
        response.holdUntil = [gate] { return QFileInfo::exists(gate); };
    response.bodyDelayMs = int(setting(r, QStringLiteral("bodyDelay"), "FAKE_CDN_BODY_DELAY_MS", 0));
    response.truncateAt = setting(r, QStringLiteral("truncate"), "FAKE_CDN_TRUNCATE", -1);
    response.stallAfter = setting(r, QStringLiteral("stallAfter"), "FAKE_CDN_STALL_AFTER", -1);
    response.chunked = setting(r, QStringLiteral("chunked"), "FAKE_CDN_CHUNKED", 0) == 1 && r.method != "HEAD";
    if (response.chunked && response.body.size() > 1) {
        // Two chunks, so a reader that stops at the first one is caught.
        const auto half = response.body.size() / 2;
        response.chunks = {response.body.left(half), response.body.mid(half)};
    }
    if (r.method == "HEAD")
        response.truncateAt = 0;
    return response;
}

// The pictures of the paths read from stdin, as files under dir. A path is taken only when it is
// absolute and has no "." or ".." segment, so nothing lands outside dir.
int writePictures(const QString &dir)
{
    const QDir root(dir);
    std::string line;
    int written = 0;
    while (std::getline(std::cin, line)) {
        const QString path = QString::fromStdString(line).trimmed();
        if (path.isEmpty())
            continue;
        const QStringList segments = path.mid(1).split(u'/');
        if (!path.startsWith(u'/') || segments.contains(QStringLiteral("..")) || segments.contains(QStringLiteral("."))
            || segments.contains(QString())) {
            std::fprintf(stderr, "fake-cdn: refusing path %s\n", qPrintable(path));
            return 1;
        }
        const QString target = root.filePath(path.mid(1));
        QSaveFile file(target);
        if (!QDir().mkpath(QFileInfo(target).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(kolvex::peer::seededPng(path.toUtf8())) < 0 || !file.commit()) {
            std::fprintf(stderr, "fake-cdn: cannot write %s\n", qPrintable(target));
            return 1;
        }
        ++written;
    }
    std::printf("wrote %d pictures\n", written);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    g_pictures = qEnvironmentVariable("FAKE_CDN_PICTURES") == u"1";
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--pictures")
            g_pictures = true;
        else if (args[i] == u"--host" && i + 1 < args.size())
            host = args[++i];
        else if (args[i] == u"--port" && i + 1 < args.size())
            port = quint16(args[++i].toUInt());
        else if (args[i] == u"--write-pictures" && i + 1 < args.size())
            return writePictures(args[i + 1]);
    }

    HttpServer server;
    server.setFallback(answer);
    if (!server.listen(QHostAddress(host), port)) {
        std::fprintf(stderr, "fake-cdn: cannot listen on %s:%u: %s\n", qPrintable(host), port,
                     qPrintable(server.errorString()));
        return 1;
    }
    std::printf("listening on %s:%u\n", qPrintable(host), server.port());
    std::fflush(stdout);
    return app.exec();
}
