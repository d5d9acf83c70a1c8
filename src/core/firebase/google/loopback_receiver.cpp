#include "firebase/google/loopback_receiver.h"

#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace kolvex {
namespace {

constexpr qsizetype kMaxRequestHead = 16 * 1024;

void respond(QTcpSocket *socket, int status, const QByteArray &reason, const QString &message)
{
    const QByteArray page = QStringLiteral(
                                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Kolvex IPFS</title></head>"
                                "<body style=\"font-family:sans-serif;margin:3em\"><p>%1</p></body></html>")
                                .arg(message.toHtmlEscaped())
                                .toUtf8();
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    answer += "Content-Type: text/html; charset=utf-8\r\n";
    answer += "Content-Length: " + QByteArray::number(page.size()) + "\r\n";
    answer += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    answer += page;
    socket->write(answer);
    socket->disconnectFromHost();
}

}  // namespace

LoopbackReceiver::LoopbackReceiver(QString expectedState, QObject *parent)
    : QObject(parent), m_expectedState(std::move(expectedState))
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackReceiver::onConnection);
}

bool LoopbackReceiver::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackReceiver::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

void LoopbackReceiver::cancel()
{
    end(Outcome{Outcome::Cancelled, {}});
}

void LoopbackReceiver::end(Outcome outcome)
{
    if (m_outcome)
        return;
    m_outcome = std::move(outcome);
    m_server.close();
    emit finished();
}

void LoopbackReceiver::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Not owned by the server: the answer page must still reach the browser when the flow
        // (and this receiver) ends right after the request.
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("handled").toBool())
                return;
            QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            if (head.size() > kMaxRequestHead) {
                socket->setProperty("handled", true);
                respond(socket, 431, "Request Header Fields Too Large", QStringLiteral("Request too large."));
                return;
            }
            if (!head.contains("\r\n\r\n")) {
                socket->setProperty("head", head);
                return;
            }
            socket->setProperty("handled", true);
            handleRequest(socket, head);
        });
    }
}

void LoopbackReceiver::handleRequest(QTcpSocket *socket, const QByteArray &head)
{
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || requestLine[0] != "GET") {
        respond(socket, 405, "Method Not Allowed", QStringLiteral("Not supported."));
        return;
    }
    const QUrl target(QString::fromLatin1(requestLine[1]));
    if (target.path() != QStringLiteral("/") || m_outcome) {
        respond(socket, 404, "Not Found", QStringLiteral("Not found."));
        return;
    }
    const QUrlQuery query(target);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (state != m_expectedState) {
        respond(socket, 400, "Bad Request", QStringLiteral("This sign-in answer does not belong to Kolvex IPFS's request."));
        end(Outcome{Outcome::Failed, QStringLiteral("Google sign-in refused: the answer's state does not match")});
        return;
    }
    if (query.hasQueryItem(QStringLiteral("error"))) {
        const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        if (error == QStringLiteral("access_denied")) {
            respond(socket, 200, "OK", QStringLiteral("Sign-in cancelled. You can close this window."));
            end(Outcome{Outcome::Cancelled, {}});
        } else {
            respond(socket, 200, "OK", QStringLiteral("Sign-in failed. You can close this window."));
            end(Outcome{Outcome::Failed, QStringLiteral("Google sign-in failed: %1").arg(error)});
        }
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        respond(socket, 400, "Bad Request", QStringLiteral("Sign-in failed. You can close this window."));
        end(Outcome{Outcome::Failed, QStringLiteral("Google sign-in failed: no authorization code")});
        return;
    }
    respond(socket, 200, "OK", QStringLiteral("Signed in. You can close this window and return to Kolvex IPFS."));
    end(Outcome{Outcome::Code, code});
}

}  // namespace kolvex
