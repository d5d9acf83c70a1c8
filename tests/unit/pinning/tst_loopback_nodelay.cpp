// Nagle's algorithm goes off on the loopback connections to the daemon's port, and only there.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

#include "net/loopback_nodelay.h"
#include "test_support.h"

using namespace kolvex;

namespace {

// Asks the kernel through the native descriptor, so the answer is right whoever set the option.
// Qt's check macros return from the calling function without a value, so a helper that returns
// bool stops with qFatal instead.
bool noDelay(const QTcpSocket &socket)
{
    int on = 0;
    socklen_t size = sizeof on;
    if (::getsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &on, &size) != 0)
        qFatal("getsockopt failed");
    return on != 0;
}

std::unique_ptr<QTcpSocket> connectTo(const QHostAddress &address, quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(address, port);
    // The listening socket's backlog completes the handshake, so this succeeds in a single thread
    // before the server has accepted anything.
    if (!socket->waitForConnected(5000))
        qFatal("no connection to port %u", port);
    return socket;
}

}  // namespace

class TestLoopbackNoDelay : public QObject {
    Q_OBJECT

private slots:
    void onlyConnectionsToThePortChange()
    {
        QTcpServer daemon;
        QTcpServer other;
        QVERIFY(daemon.listen(QHostAddress::LocalHost));
        QVERIFY(other.listen(QHostAddress::LocalHost));
        std::vector<std::unique_ptr<QTcpSocket>> toDaemon;
        toDaemon.push_back(connectTo(QHostAddress::LocalHost, daemon.serverPort()));
        toDaemon.push_back(connectTo(QHostAddress::LocalHost, daemon.serverPort()));
        auto toOther = connectTo(QHostAddress::LocalHost, other.serverPort());
        // The starting state: without it, an option that was already on would look like the work
        // of the call below.
        QVERIFY(!noDelay(*toDaemon[0]) && !noDelay(*toDaemon[1]) && !noDelay(*toOther));

        // The return value counts the sockets changed: the two clients of this port, not the one
        // connected to the other server.
        QCOMPARE(disableNagleOnLoopback(daemon.serverPort()), 2);
        QVERIFY(noDelay(*toDaemon[0]));
        QVERIFY(noDelay(*toDaemon[1]));
        QVERIFY(!noDelay(*toOther));
        // The daemon side's accepted sockets have it as their local port, not their peer's.
        QVERIFY(daemon.waitForNewConnection(1000));
        // The server owns the returned socket as its child, so it is not deleted here.
        QTcpSocket *accepted = daemon.nextPendingConnection();
        QVERIFY(accepted && !noDelay(*accepted));

        // Already set: nothing more to change.
        QCOMPARE(disableNagleOnLoopback(daemon.serverPort()), 0);
    }

    void ipv6Loopback()
    {
        QTcpServer daemon;
        if (!daemon.listen(QHostAddress::LocalHostIPv6))
            QSKIP("no IPv6 loopback on this machine");
        auto socket = connectTo(QHostAddress::LocalHostIPv6, daemon.serverPort());
        // The same port match has to work when the peer address is ::1.
        QCOMPARE(disableNagleOnLoopback(daemon.serverPort()), 1);
        QVERIFY(noDelay(*socket));
    }
};

QTEST_MAIN(TestLoopbackNoDelay)
#include "tst_loopback_nodelay.moc"
