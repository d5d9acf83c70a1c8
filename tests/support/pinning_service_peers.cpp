/*
 * Starts the two pinning-service doubles as Node child processes and queries them over loopback
 * HTTP. Both start paths call startPeer with port 0 and keep the process together with the port it
 * printed. control() builds its URL from that port, and count() reads the request log through it.
 * A failed start or control request ends the run in qFatal, so callers have no error to check;
 * only mock() can return null.
 */
#include "pinning_service_peers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "net/http.h"

namespace kolvex::test {
namespace {

QString peerScript(const QString &name)
{
    return qEnvironmentVariable("KOLVEX_SOURCE_DIR") + QStringLiteral("/tests/peers/pinning_service/") + name;
}

}  // namespace

PinningServicePeer::PinningServicePeer(const QStringList &args)
{
    auto peer = startPeer(QStringLiteral("node"),
                          QStringList{peerScript(QStringLiteral("pinning_service_peer.mjs")), QStringLiteral("--port"),
                                      QStringLiteral("0")} + args);
    // Port 0 means the listening line never came. Test this before the move below, because
    // peer.output() reads through peer.process.
    if (peer.port == 0)
        qFatal("the pinning service double did not start: %s", qPrintable(peer.output()));
    m_process = std::move(peer.process);
    m_port = peer.port;
}

std::unique_ptr<PinningServicePeer> PinningServicePeer::mock()
{
    // The mock loads an OpenAPI validator at start: a few seconds on a busy machine.
    auto peer = startPeer(QStringLiteral("node"),
                          QStringList{peerScript(QStringLiteral("mock_pinning_service.mjs")), QStringLiteral("--port"),
                                      QStringLiteral("0"), QStringLiteral("--token"), QString::fromLatin1(kToken)},
                          {}, peerListeningLine(), 60000);
    if (peer.port == 0) {
        // Only output with this text counts as not installed. Any other failed start, a timeout
        // included, is fatal, so a broken mock does not pass for an absent one.
        if (!peer.output().contains(QLatin1String("package missing")))
            qFatal("mock-ipfs-pinning-service did not start: %s", qPrintable(peer.output()));
        return nullptr;
    }
    // The Unstarted constructor launches nothing; the public one would start the strict double. It
    // is private, so std::make_unique cannot call it.
    std::unique_ptr<PinningServicePeer> mock(new PinningServicePeer(Unstarted{}));
    mock->m_process = std::move(peer.process);
    mock->m_port = peer.port;
    return mock;
}

QJsonValue PinningServicePeer::control(const QString &path, const QJsonValue &body) const
{
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/_control/%2").arg(m_port).arg(path));
    // A body that is neither undefined nor an array goes through toObject(), so a string or a
    // number is posted as {}.
    net::Request request = body.isUndefined()
                               ? net::Request::get(url)
                               : net::Request::post(url, "application/json",
                                                    body.isArray() ? QJsonDocument(body.toArray()).toJson()
                                                                   : QJsonDocument(body.toObject()).toJson());
    const net::Response response = wait(net::send(request));
    if (!response.succeeded())
        qFatal("control %s failed: %d %s", qPrintable(path), response.status, response.body.constData());
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

int PinningServicePeer::count(const QString &method, const QString &path, bool prefix) const
{
    int n = 0;
    // Fetches the log again on each call. With prefix, "/pins/" matches "/pins/abc" but not
    // "/pins".
    for (const QJsonValue &r : requests()) {
        const QJsonObject o = r.toObject();
        const QString p = o.value(QStringLiteral("path")).toString();
        if (o.value(QStringLiteral("method")).toString() == method && (prefix ? p.startsWith(path) : p == path))
            ++n;
    }
    return n;
}

QString fakeCid(int i)
{
    // i in base32 behind a fixed filler: distinct for every i, and of a CIDv1's length.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    QString digits;
    quint64 v = quint64(i);
    // do-while, so that 0 still gives one digit, "a".
    do {
        digits.prepend(QChar::fromLatin1(alphabet[v % 32]));
        v /= 32;
    } while (v > 0);
    // 7 + 52 = 59 characters. For i = 33 the digits are "bb" (1 * 32 + 1), after 50 filler
    // letters.
    return QStringLiteral("bafkrei") + QString(52 - digits.size(), u'q') + digits;
}

}  // namespace kolvex::test
