#pragma once

// A small HTTP/1.1 server for test peers (library target `kolvex_peer_http`).
//
//   kolvex::peer::HttpServer server;
//   server.route("POST", "/api/v0/version", [](const HttpRequest &req) {
//       return HttpResponse::json(R"({"Version":"1.0"})");
//   });
//   server.routePrefix("GET", "/ipfs/", handler);        // longest prefix wins
//   server.routeAsync("POST", "/slow", [](const HttpRequest &req, HttpServer::Responder respond) {
//       QTimer::singleShot(500, [respond] { respond(HttpResponse::text("late")); });
//   });
//   server.setFallback(handler);                         // default: 404 "404 page not found"
//   server.listen(QHostAddress::LocalHost, 0);           // port 0: pick a free one
//   server.port();
//
// Requests: keep-alive (HTTP/1.1 default, "Connection: close" honoured), pipelined requests are
// answered in order, bodies with Content-Length or chunked transfer coding, "Expect: 100-continue".
// HttpRequest gives the method, the percent-decoded path, the query, lower-case header names and
// the body; parseMultipart() splits a multipart/form-data body into parts.
//
// HttpResponse controls how the answer goes out, so a peer can misbehave on purpose:
//   status / reason / headers / body  the answer (Content-Length is added unless chunked)
//   delayMs       wait before sending anything (slow server; the connection stays open)
//   holdUntil     send nothing until this returns true (checked every 10 ms): a test opens the
//                 gate when the moment it waits for has come, instead of hoping a delay is enough
//   bodyDelayMs   send the status line and headers, then wait before the body
//   chunked       send the body with chunked transfer coding (one chunk per `chunks` entry,
//                 or the whole body as one chunk when `chunks` is empty)
//   truncateAt    send only this many body bytes (Content-Length still announces all), then close
//   stallAfter    send only this many body bytes, then nothing more while the client stays
//                 (a server stuck mid-body; the connection takes no further request)
//   trailers      chunked only: trailer fields sent after the last chunk
//   drop          close the connection without answering
//   close         close the connection after this answer
//   stream        send the status line and headers now and the body as the handler writes it to
//                 the ChunkStream (chunked), until it finishes the stream (a long-running command
//                 reporting progress); the stream tells the handler when the client has gone
//
// Every request is also reported through the signal requestReceived(method, target).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

namespace kolvex::peer {

struct HttpRequest {
    QByteArray method;        // "GET", "POST", ...
    QByteArray target;        // as sent: path and query
    QString path;             // percent-decoded path without the query
    QUrlQuery query;          // parsed query (values percent-decoded with queryValue())
    QByteArray version;       // "HTTP/1.1"
    QHash<QByteArray, QByteArray> headers;  // lower-case names; repeated headers joined with ", "
    QByteArray body;          // de-chunked

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasQueryItem(const QString &key) const { return query.hasQueryItem(key); }
    // Fully decoded value of the first item named key ("" when absent).
    QString queryValue(const QString &key) const;
    QStringList queryValues(const QString &key) const;
};

struct MultipartPart {
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray name;          // Content-Disposition name
    QByteArray fileName;      // Content-Disposition filename ("" when absent)
    QByteArray contentType;
    QByteArray data;
};

// The parts of a multipart/form-data (or multipart/mixed) body; nullopt when the request is not
// multipart or the body is malformed.
std::optional<QList<MultipartPart>> parseMultipart(const HttpRequest &request);

class HttpConnection;

// The body of an answer that goes out while its handler works: write() sends one chunk,
// finish() the last one and the trailers. Both do nothing once the client has gone (closed()).
class ChunkStream {
public:
    using Trailers = QList<QPair<QByteArray, QByteArray>>;
    void write(const QByteArray &chunk);
    void finish(const Trailers &trailers = {});
    bool closed() const { return m_closed; }

private:
    friend class HttpConnection;
    std::function<void(const QByteArray &)> m_write;
    std::function<void(const Trailers &)> m_finish;
    QList<QByteArray> m_pending;
    std::optional<Trailers> m_pendingFinish;
    bool m_closed = false;
    bool m_finished = false;
};

struct HttpResponse {
    int status = 200;
    QByteArray reason;        // empty: the standard phrase
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<QByteArray> chunks; // used when chunked is set and not empty
    int delayMs = 0;
    std::function<bool()> holdUntil;
    int bodyDelayMs = 0;
    bool chunked = false;
    qint64 truncateAt = -1;
    qint64 stallAfter = -1;
    QList<QPair<QByteArray, QByteArray>> trailers;
    bool drop = false;
    bool close = false;
    std::shared_ptr<ChunkStream> stream;

    HttpResponse &header(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }
    static HttpResponse json(const QByteArray &body, int status = 200);
    static HttpResponse text(const QByteArray &body, int status = 200);
    static HttpResponse bytes(const QByteArray &body, const QByteArray &contentType = "application/octet-stream",
                              int status = 200);
    static HttpResponse dropConnection();
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // Call once with the answer; calls after the connection went away are ignored.
    using Responder = std::function<void(HttpResponse)>;
    using AsyncHandler = std::function<void(const HttpRequest &, Responder)>;

    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    // Serves on a socket already bound and listening (the caller chose its options).
    bool listenOn(qintptr socketDescriptor);
    quint16 port() const;
    QString errorString() const;
    void close();

    // method "*" matches any method. Exact routes win over prefix routes; longer prefixes win.
    void route(const QByteArray &method, const QString &path, Handler handler);
    void routePrefix(const QByteArray &method, const QString &prefix, Handler handler);
    void routeAsync(const QByteArray &method, const QString &path, AsyncHandler handler);
    void routePrefixAsync(const QByteArray &method, const QString &prefix, AsyncHandler handler);
    void setFallback(Handler handler);

    // Largest accepted request body (default 256 MiB); larger ones get 413 and the connection closes.
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    qint64 maxBodySize() const { return m_maxBodySize; }

signals:
    void requestReceived(const QByteArray &method, const QByteArray &target);

private:
    friend class HttpConnection;
    struct Route {
        QByteArray method;
        QString path;
        bool prefix = false;
        AsyncHandler handler;
    };
    void dispatch(const HttpRequest &request, Responder respond);

    QTcpServer m_server;
    QList<Route> m_routes;
    Handler m_fallback;
    qint64 m_maxBodySize = 256LL * 1024 * 1024;
};

}  // namespace kolvex::peer
