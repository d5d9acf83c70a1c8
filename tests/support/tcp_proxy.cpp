/*
 * Relays bytes between loopback clients and one target, using a pair of sockets for each
 * connection. The constructor starts listening, onNewConnection() builds the pairs, and from then
 * on their signals do the work, so nothing moves unless the event loop runs. cut() aborts the
 * pairs and makes onNewConnection() refuse newcomers until restore().
 */
#include "tcp_proxy.h"

namespace kolvex::test {

TcpProxy::TcpProxy(const QString &target, QObject *parent) : QObject(parent)
{
    // Splits at the last colon, so a host with colons stays whole: "::1:8080" gives "::1" and
    // 8080.
    m_host = target.section(QLatin1Char(':'), 0, -2);
    m_port = target.section(QLatin1Char(':'), -1).toUShort();
    connect(&m_server, &QTcpServer::newConnection, this, &TcpProxy::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

TcpProxy::~TcpProxy()
{
    dropAll();
}

QString TcpProxy::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void TcpProxy::cut()
{
    m_cut = true;
    dropAll();
}

void TcpProxy::restore()
{
    // Dropped pairs stay gone and clients must reconnect; the listener never closed, so address()
    // is unchanged.
    m_cut = false;
}

void TcpProxy::dropAll()
{
    // Entries stay in the list after their connection ends, so either pointer may be null here.
    for (const Link &link : std::as_const(m_links)) {
        if (link.client)
            link.client->abort();
        if (link.server)
            link.server->abort();
    }
    m_links.clear();
}

void TcpProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_accepted;
        client->setParent(this);
        if (m_cut) {
            client->abort();
            // Needed here because the deleteLater handlers below are not connected for a refused
            // client.
            client->deleteLater();
            continue;
        }
        auto *server = new QTcpSocket(this);
        Link link{client, server};
        m_links.append(link);
        // Bytes the client sends before the server side is up wait in the client's buffer.
        const auto pump = [](QTcpSocket *from, QTcpSocket *to) {
            if (to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        };
        connect(client, &QTcpSocket::readyRead, server, [client, server, pump] { pump(client, server); });
        connect(server, &QTcpSocket::readyRead, client, [client, server, pump] { pump(server, client); });
        // Passes on what the client sent during the connect; readyRead does not fire again for
        // those bytes.
        connect(server, &QTcpSocket::connected, client, [client, server, pump] { pump(client, server); });
        // Each side's end ends the other; the receiver as context, so a side already gone is skipped.
        connect(client, &QTcpSocket::disconnected, server, [server] { server->disconnectFromHost(); });
        connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        // A failed connect emits no disconnected, so this is what ends the client when the target
        // is unreachable.
        connect(server, &QTcpSocket::errorOccurred, client, [client] { client->abort(); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(server, &QTcpSocket::disconnected, server, &QObject::deleteLater);
        server->connectToHost(m_host, m_port);
    }
}

}  // namespace kolvex::test
