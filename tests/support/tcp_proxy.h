#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace kolvex::test {

// A TCP relay on loopback in front of a server (an emulator), whose link a test can cut and
// give back while the server keeps running with its data. Cut, it drops every relayed
// connection and closes each new one at once, as a network gone away does to a client.
// Runs on the event loop of the thread that made it.
class TcpProxy : public QObject {
    Q_OBJECT
public:
    // target: "host:port" of the server.
    explicit TcpProxy(const QString &target, QObject *parent = nullptr);
    ~TcpProxy() override;

    bool listening() const { return m_server.isListening(); }
    // "127.0.0.1:port" to connect to instead of the target.
    QString address() const;
    void cut();
    void restore();
    bool isCut() const { return m_cut; }
    // Connections accepted so far (relayed or refused).
    int accepted() const { return m_accepted; }

private:
    struct Link {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
    };
    void onNewConnection();
    void dropAll();

    QTcpServer m_server;
    QString m_host;
    quint16 m_port = 0;
    QList<Link> m_links;
    bool m_cut = false;
    int m_accepted = 0;
};

}  // namespace kolvex::test
