/*
 * Serves HTTP/1.1 for test peers: it accepts sockets, parses requests, finds a route and writes
 * the answer, with switches to delay, cut, stall or drop it. Each socket gets an HttpConnection, a
 * state machine fed by readyRead that collects one request and hands it to HttpServer::dispatch().
 * The handler's answer comes back through a Responder into send(). While an answer is outstanding
 * the connection is Busy and later bytes stay in its buffer, which keeps pipelined answers in
 * order. A streamed answer is shared between handler and connection through ChunkStream, which
 * queues writes until the connection attaches its callbacks. Everything runs on Qt's event loop,
 * so waits are timers and never block.
 */
#include "http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace kolvex::peer {

namespace {

// Used when a response leaves its reason empty. Codes not listed, such as the 431 that parse()
// sends, go out with the phrase "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Value of a header parameter such as boundary=... or name="..." (quotes removed).
QByteArray headerParam(const QByteArray &value, const QByteArray &param)
{
    // The caller passes param in lower case, since only the name found in the header is lowered;
    // the value keeps its case. With form-data; name="a" the first piece has no '=' and is
    // skipped, and the second yields a. An absent parameter gives an empty result.
    const auto pieces = value.split(';');
    for (auto piece : pieces) {
        piece = piece.trimmed();
        const auto eq = piece.indexOf('=');
        if (eq < 0)
            continue;
        if (piece.left(eq).trimmed().toLower() != param)
            continue;
        auto v = piece.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

}  // namespace

QString HttpRequest::queryValue(const QString &key) const
{
    // FullyDecoded turns %26 into & and %20 into a space. QUrlQuery leaves a '+' as it is, so it
    // does not become a space.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QStringList HttpRequest::queryValues(const QString &key) const
{
    return query.allQueryItemValues(key, QUrl::FullyDecoded);
}

std::optional<QList<MultipartPart>> parseMultipart(const HttpRequest &request)
{
    // Walks the body from delimiter to delimiter. For boundary b and the body --b, CRLF, CRLF, hi,
    // CRLF, --b--, the first delimiter ends at 3, the data starts at 7, the next line break plus
    // delimiter is found at 9, so the part holds the two bytes "hi", and the "--" at 14 ends the
    // loop.
    const auto contentType = request.header("content-type");
    if (!contentType.toLower().startsWith("multipart/"))
        return std::nullopt;
    const auto boundary = headerParam(contentType, "boundary");
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;

    // Anything in front of the first delimiter is skipped as preamble.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    QList<MultipartPart> parts;
    while (true) {
        // On each turn pos stands at the first dash of a delimiter; this moves it just behind the
        // boundary text.
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts;  // closing delimiter
        // Skip transport padding and the line break after the delimiter.
        const auto lineEnd = body.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return std::nullopt;
        const auto headersEnd = body.indexOf("\r\n\r\n", lineEnd);
        MultipartPart part;
        qsizetype dataStart;
        // With no headers, the line break that ends the delimiter line is also the first half of
        // the blank line. headersEnd then equals lineEnd, and the header block length computed
        // below would come out as -2, hence the separate case.
        if (body.mid(lineEnd, 4) == "\r\n\r\n") {
            dataStart = lineEnd + 4;  // a part without headers
        } else {
            if (headersEnd < 0)
                return std::nullopt;
            const auto headerBlock = body.mid(lineEnd + 2, headersEnd - lineEnd - 2);
            for (const auto &line : headerBlock.split('\n')) {
                const auto trimmed = line.trimmed();
                const auto colon = trimmed.indexOf(':');
                if (colon <= 0)
                    continue;
                part.headers.insert(trimmed.left(colon).trimmed().toLower(), trimmed.mid(colon + 1).trimmed());
            }
            dataStart = headersEnd + 4;
        }
        // The line break in front of a delimiter belongs to the delimiter, so it is searched for
        // together with it and kept out of the data. A body that stops before the next delimiter
        // is rejected whole, including the parts already read.
        const auto next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        const auto disposition = part.headers.value("content-disposition");
        part.name = headerParam(disposition, "name");
        part.fileName = headerParam(disposition, "filename");
        part.contentType = part.headers.value("content-type");
        parts.append(part);
        // Steps over the line break only, so that pos is again at the delimiter's first dash for
        // the next turn.
        pos = next + 2;
    }
}

HttpResponse HttpResponse::json(const QByteArray &body, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", "application/json");
    return r;
}

HttpResponse HttpResponse::text(const QByteArray &body, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", "text/plain; charset=utf-8");
    return r;
}

HttpResponse HttpResponse::bytes(const QByteArray &body, const QByteArray &contentType, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", contentType);
    return r;
}

// send() looks at drop only after delayMs and holdUntil, so a dropped connection can still be made
// to wait first. Status and body are not used.
HttpResponse HttpResponse::dropConnection()
{
    HttpResponse r;
    r.drop = true;
    return r;
}

void ChunkStream::write(const QByteArray &chunk)
{
    // An empty chunk must not reach the wire: its size line would be 0, which is how chunked
    // coding marks the end of the body.
    if (m_closed || m_finished || chunk.isEmpty())
        return;
    // Before the connection has taken the stream there is no callback, so chunks queue up and
    // sendStreamed() writes them in order after the headers. A handler may therefore write before
    // or after it responds.
    if (m_write)
        m_write(chunk);
    else
        m_pending.append(chunk);
}

void ChunkStream::finish(const Trailers &trailers)
{
    if (m_closed || m_finished)
        return;
    // Set before the callback runs, so a second finish() or a late write() does nothing.
    m_finished = true;
    if (m_finish) {
        // The connection may drop its hold on this stream while it ends the answer.
        auto end = std::exchange(m_finish, {});
        m_write = {};
        // Touch no member after this call: the connection resets its pointer in it, and that may
        // have been the last owner of this stream.
        end(trailers);
    } else
        m_pendingFinish = trailers;
}

// One client connection: reads requests one after another and answers them in order.
class HttpConnection : public QObject {
public:
    HttpConnection(HttpServer *server, QTcpSocket *socket)
        : QObject(server), m_server(server), m_socket(socket)
    {
        // The socket starts out as a child of the QTcpServer; as a child of the connection it is
        // destroyed together with it.
        m_socket->setParent(this);
        // Answers go out whole; Nagle would hold a short tail until the client's delayed ACK.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
        connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    }

private:
    // A request goes from Headers to Body, or through ChunkSize and ChunkData in turns and then
    // ChunkTrailer, or straight on when it has no body. Busy lasts from the complete request until
    // its answer is out, then Headers follows again. Closed is final.
    enum class State { Headers, Body, ChunkSize, ChunkData, ChunkTrailer, Busy, Closed };

    // Runs when the socket disconnects or a response drops the connection. The Closed check lets
    // it be called twice, and leaves deletion to send() or the stream's end when they have begun
    // an orderly close.
    void finish()
    {
        if (m_state == State::Closed)
            return;
        m_state = State::Closed;
        // The handler may keep the stream longer than this connection lives. Its callbacks hold a
        // bare this, so they are cleared here, and m_closed tells the handler that the client has
        // gone.
        if (m_stream) {
            m_stream->m_closed = true;
            m_stream->m_write = {};
            m_stream->m_finish = {};
            m_stream.reset();
        }
        m_socket->close();
        deleteLater();
    }

    // Headers now; the body as the handler writes it.
    void sendStreamed(const HttpResponse &response, QByteArray head)
    {
        head += "Transfer-Encoding: chunked\r\n";
        const bool close = response.close || m_closeAfter;
        if (close)
            head += "Connection: close\r\n";
        head += "\r\n";
        m_socket->write(head);
        m_stream = response.stream;
        // Each chunk is its size in hex, a line break, the data and another line break, so 26
        // bytes are announced as 1a.
        m_stream->m_write = [this](const QByteArray &chunk) {
            m_socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        };
        // The close decision is copied in because the stream may end long after this function
        // returns. The state stays Busy until then, so no further request is parsed meanwhile.
        m_stream->m_finish = [this, close](const ChunkStream::Trailers &trailers) {
            QByteArray end = "0\r\n";
            for (const auto &[name, value] : trailers)
                end += name + ": " + value + "\r\n";
            m_socket->write(end + "\r\n");
            m_stream.reset();
            if (close) {
                m_state = State::Closed;
                m_socket->disconnectFromHost();
                connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
                return;
            }
            m_state = State::Headers;
            m_head = false;
            // Not from inside the handler's call: the next request may be waiting already.
            QTimer::singleShot(0, this, [this] {
                if (m_state == State::Headers)
                    parse();
            });
        };
        // Takes over what the handler wrote before the stream was attached. The queued chunks must
        // go out before the queued end, as the end resets m_stream.
        const auto pending = std::exchange(m_stream->m_pending, {});
        const auto pendingFinish = std::exchange(m_stream->m_pendingFinish, std::nullopt);
        for (const auto &chunk : pending)
            m_stream->m_write(chunk);
        if (pendingFinish) {
            // Moved into a local first, because the callback resets m_stream and could otherwise
            // destroy itself while running.
            auto end = std::exchange(m_stream->m_finish, {});
            end(*pendingFinish);
        }
    }

    void onReadyRead()
    {
        // Bytes are collected in every state. While Busy, parse() returns at once and they wait
        // until the current answer is done.
        m_buffer += m_socket->readAll();
        parse();
    }

    // Answers a request that cannot be parsed. It closes the connection, since after a framing
    // error the start of the next request is unknown.
    void fail(int status, const QByteArray &message)
    {
        HttpResponse r = HttpResponse::text(message, status);
        r.close = true;
        m_state = State::Busy;
        send(r);
    }

    // Consumes as much of the buffer as it can. Each state either returns to wait for more bytes
    // or removes its part and moves on, so a request may arrive in pieces of any size. A handler
    // that answers at once leads back into parse() through send(), which is why the loop checks
    // m_state afresh on every turn.
    void parse()
    {
        while (m_state != State::Busy && m_state != State::Closed) {
            switch (m_state) {
            case State::Headers: {
                const auto end = m_buffer.indexOf("\r\n\r\n");
                if (end < 0) {
                    // Bounds how much is buffered while the blank line that ends the headers has
                    // not come.
                    if (m_buffer.size() > 64 * 1024)
                        fail(431, "request headers too large");
                    return;
                }
                const auto block = m_buffer.left(end);
                m_buffer.remove(0, end + 4);
                if (!startRequest(block))
                    return;
                break;
            }
            case State::Body: {
                // Waits until the whole body is buffered and then takes it in one piece. A length
                // of 0 passes at once, and bytes beyond the length stay for the next request.
                if (m_buffer.size() < m_remaining)
                    return;
                m_request.body += m_buffer.left(m_remaining);
                m_buffer.remove(0, m_remaining);
                complete();
                break;
            }
            case State::ChunkSize: {
                const auto eol = m_buffer.indexOf("\r\n");
                if (eol < 0)
                    return;
                auto line = m_buffer.left(eol);
                m_buffer.remove(0, eol + 2);
                // Drops a chunk extension: 1a;x=y is cut to 1a and read as 26.
                const auto semi = line.indexOf(';');
                if (semi >= 0)
                    line.truncate(semi);
                bool ok = false;
                m_remaining = line.trimmed().toLongLong(&ok, 16);
                if (!ok || m_remaining < 0) {
                    fail(400, "bad chunk size");
                    return;
                }
                // Checked from the announced size, before the chunk's data is taken. A body of
                // exactly the maximum is accepted.
                if (m_request.body.size() + m_remaining > m_server->maxBodySize()) {
                    fail(413, "request body too large");
                    return;
                }
                m_state = m_remaining == 0 ? State::ChunkTrailer : State::ChunkData;
                break;
            }
            case State::ChunkData: {
                // The two extra bytes are the line break after the chunk's data; they are removed
                // with it but not added to the body.
                if (m_buffer.size() < m_remaining + 2)
                    return;
                m_request.body += m_buffer.left(m_remaining);
                m_buffer.remove(0, m_remaining + 2);
                m_state = State::ChunkSize;
                break;
            }
            case State::ChunkTrailer: {
                const auto eol = m_buffer.indexOf("\r\n");
                if (eol < 0)
                    return;
                // Trailer lines are discarded one by one; the empty line after them completes the
                // request.
                const bool last = eol == 0;
                m_buffer.remove(0, eol + 2);
                if (last)
                    complete();
                break;
            }
            case State::Busy:
            case State::Closed:
                return;
            }
        }
    }

    bool startRequest(const QByteArray &block)
    {
        // Starts from an empty request so that no header or body bytes carry over from the
        // previous one on this connection.
        m_request = HttpRequest{};
        const auto lines = block.split('\n');
        const auto requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3) {
            fail(400, "bad request line");
            return false;
        }
        m_request.method = requestLine[0];
        m_request.target = requestLine[1];
        m_request.version = requestLine[2];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto line = lines[i].trimmed();
            const auto colon = line.indexOf(':');
            // Skips lines without a colon or with nothing before it instead of rejecting the
            // request.
            if (colon <= 0)
                continue;
            const auto name = line.left(colon).trimmed().toLower();
            const auto value = line.mid(colon + 1).trimmed();
            if (m_request.headers.contains(name))
                m_request.headers[name] += ", " + value;
            else
                m_request.headers.insert(name, value);
        }
        // The target is split before decoding, so an encoded question mark stays in the path:
        // /a%3Fb?x=1 splits at 6 and gives the path /a?b and the query x=1.
        const auto qmark = m_request.target.indexOf('?');
        const auto rawPath = qmark < 0 ? m_request.target : m_request.target.left(qmark);
        m_request.path = QUrl::fromPercentEncoding(rawPath);
        if (qmark >= 0)
            m_request.query = QUrlQuery(QString::fromUtf8(m_request.target.mid(qmark + 1)));

        // A client that sends this header may hold its body back until it sees the interim answer.
        if (m_request.header("expect").toLower() == "100-continue")
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");

        // Tested before Content-Length, so chunked coding decides the framing when a request
        // carries both.
        if (m_request.header("transfer-encoding").toLower().contains("chunked")) {
            m_state = State::ChunkSize;
            return true;
        }
        const auto length = m_request.header("content-length");
        if (!length.isEmpty()) {
            bool ok = false;
            m_remaining = length.toLongLong(&ok);
            if (!ok || m_remaining < 0) {
                fail(400, "bad content-length");
                return false;
            }
            if (m_remaining > m_server->maxBodySize()) {
                fail(413, "request body too large");
                return false;
            }
            m_state = State::Body;
            return true;
        }
        complete();
        return true;
    }

    void complete()
    {
        m_state = State::Busy;
        const auto connection = m_request.header("connection").toLower();
        // Kept in a member because the answer may be sent much later. HTTP/1.1 stays open unless
        // the client says close; HTTP/1.0 closes unless it says keep-alive.
        m_closeAfter = connection.contains("close") ||
                       (m_request.version == "HTTP/1.0" && !connection.contains("keep-alive"));
        emit m_server->requestReceived(m_request.method, m_request.target);
        QPointer<HttpConnection> self(this);
        // Shared by all copies of the responder, so only the first call answers. The QPointer
        // covers a handler that responds after the connection was deleted.
        auto answered = std::make_shared<bool>(false);
        const bool head = m_request.method == "HEAD";
        m_server->dispatch(m_request, [self, answered, head](HttpResponse response) {
            if (*answered || !self)
                return;
            *answered = true;
            self->m_head = head;
            self->send(std::move(response));
        });
    }

    void send(HttpResponse response)
    {
        if (response.delayMs > 0) {
            const int delay = response.delayMs;
            // Cleared in the copy that the timer sends, or it would wait again on every pass. With
            // this as the timer's context, a deleted connection cancels the call.
            response.delayMs = 0;
            QTimer::singleShot(delay, this, [this, response] { send(response); });
            return;
        }
        // Polled only after delayMs has passed, then every 10 ms until it returns true.
        if (response.holdUntil && !response.holdUntil()) {
            QTimer::singleShot(10, this, [this, response] { send(response); });
            return;
        }
        // The client may have gone during the waits above while this object still awaits deletion.
        if (m_state == State::Closed)
            return;
        if (response.drop) {
            // abort() can emit disconnected and so run finish() already; the call below then
            // returns at its Closed check.
            m_socket->abort();
            finish();
            return;
        }
        const bool close = response.close || m_closeAfter;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          (response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason) + "\r\n";
        bool hasLength = false;
        for (const auto &[name, value] : response.headers) {
            // A handler that sets its own Content-Length keeps it, even when it differs from the
            // body's size.
            if (name.toLower() == "content-length")
                hasLength = true;
            head += name + ": " + value + "\r\n";
        }
        if (response.stream) {
            sendStreamed(response, head);
            return;
        }
        QByteArray payload;
        if (response.chunked) {
            head += "Transfer-Encoding: chunked\r\n";
            const auto chunks = response.chunks.isEmpty() ? QList<QByteArray>{response.body} : response.chunks;
            for (const auto &chunk : chunks) {
                if (chunk.isEmpty())
                    continue;
                payload += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            }
            payload += "0\r\n";
            for (const auto &[name, value] : response.trailers)
                payload += name + ": " + value + "\r\n";
            payload += "\r\n";
        } else {
            if (!hasLength)
                head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            payload = response.body;
        }
        if (close)
            head += "Connection: close\r\n";
        head += "\r\n";
        // Cleared after the length was computed, so a HEAD answer still announces the size of the
        // body it leaves out.
        if (m_head)
            payload.clear();
        bool truncated = false;
        // Counts payload bytes as sent, so with chunked coding the size lines count too. A 10-byte
        // body with truncateAt 4 announces 10, sends 4 and closes; a limit equal to or above the
        // payload size changes nothing.
        if (response.truncateAt >= 0 && response.truncateAt < payload.size()) {
            payload.truncate(response.truncateAt);
            truncated = true;
        }
        bool stalled = false;
        // Applied to what truncation left. With truncateAt 6 and stallAfter 4, four bytes go out
        // and the connection stays open, because rest() tests stalled first.
        if (response.stallAfter >= 0 && response.stallAfter < payload.size()) {
            payload.truncate(response.stallAfter);
            stalled = true;
        }
        // Headers and body leave in one write unless the body is held back on purpose: written
        // apart, the body's last segment would wait for the client's delayed ACK.
        const bool bodyLater = response.bodyDelayMs > 0;
        m_socket->write(bodyLater ? head : head + payload);
        auto rest = [this, payload, close, truncated, bodyLater, stalled] {
            if (m_state == State::Closed)
                return;
            if (bodyLater)
                m_socket->write(payload);
            // Stuck: the rest never comes and no further request is read; the client's close ends it.
            if (stalled) {
                m_state = State::Busy;
                return;
            }
            if (close || truncated) {
                m_state = State::Closed;
                m_socket->disconnectFromHost();
                connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
                // The socket may have disconnected inside disconnectFromHost(), before the connect
                // above, so the signal would not come again and the deletion is requested here.
                if (m_socket->state() == QAbstractSocket::UnconnectedState)
                    deleteLater();
                return;
            }
            m_state = State::Headers;
            m_head = false;
            // The next pipelined request may already be in the buffer, in which case no new
            // readyRead would announce it.
            parse();
        };
        if (bodyLater) {
            // Pushes the headers out now, so the client sees them before the delay begins.
            m_socket->flush();
            QTimer::singleShot(response.bodyDelayMs, this, rest);
        } else {
            rest();
        }
    }

    HttpServer *m_server;
    QTcpSocket *m_socket;
    // Received bytes not yet consumed; it may hold the start of later requests.
    QByteArray m_buffer;
    HttpRequest m_request;
    State m_state = State::Headers;
    // Size of the body or of the current chunk, as announced. It is not counted down, since data
    // is taken only once it is complete.
    qint64 m_remaining = 0;
    bool m_closeAfter = false;
    bool m_head = false;
    // Set only while a streamed answer is running.
    std::shared_ptr<ChunkStream> m_stream;
};

HttpServer::HttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting sockets, so the queue is drained.
        // Each connection is a child of this server and deletes itself when its socket is done.
        while (auto *socket = m_server.nextPendingConnection())
            new HttpConnection(this, socket);
    });
    m_fallback = [](const HttpRequest &) { return HttpResponse::text("404 page not found\n", 404); };
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

bool HttpServer::listenOn(qintptr socketDescriptor)
{
    return m_server.setSocketDescriptor(socketDescriptor);
}

quint16 HttpServer::port() const
{
    return m_server.serverPort();
}

QString HttpServer::errorString() const
{
    return m_server.errorString();
}

void HttpServer::close()
{
    // Only stops listening; connections already accepted go on being served.
    m_server.close();
}

void HttpServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    // Wraps the plain handler as an asynchronous one that responds before it returns, so
    // dispatch() has a single kind of handler to call.
    routeAsync(method, path, [handler](const HttpRequest &r, Responder respond) { respond(handler(r)); });
}

void HttpServer::routePrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    routePrefixAsync(method, prefix, [handler](const HttpRequest &r, Responder respond) { respond(handler(r)); });
}

void HttpServer::routeAsync(const QByteArray &method, const QString &path, AsyncHandler handler)
{
    m_routes.append(Route{method, path, false, std::move(handler)});
}

void HttpServer::routePrefixAsync(const QByteArray &method, const QString &prefix, AsyncHandler handler)
{
    m_routes.append(Route{method, prefix, true, std::move(handler)});
}

void HttpServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

// An exact path ends the search, and among exact routes the first one registered wins. Prefixes
// compete by length: for /ipfs/abc/x the route /ipfs/abc/ (10 characters) beats /ipfs/ (6). The
// comparison is strict, so of two equal prefixes the earlier one stays.
void HttpServer::dispatch(const HttpRequest &request, Responder respond)
{
    const Route *best = nullptr;
    for (const auto &route : m_routes) {
        if (route.method != "*" && route.method != request.method)
            continue;
        if (!route.prefix) {
            if (route.path == request.path) {
                best = &route;
                break;
            }
            continue;
        }
        if (request.path.startsWith(route.path) && (!best || route.path.size() > best->path.size()))
            best = &route;
    }
    // An exact route found after a prefix candidate still wins.
    for (const auto &route : m_routes) {
        if (!route.prefix && (route.method == "*" || route.method == request.method) && route.path == request.path) {
            best = &route;
            break;
        }
    }
    if (best) {
        best->handler(request, std::move(respond));
        return;
    }
    respond(m_fallback(request));
}

}  // namespace kolvex::peer
