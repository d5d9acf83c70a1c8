#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <optional>

namespace kolvex {

// The redirect target of an installed app's OAuth flow: an HTTP listener on 127.0.0.1 at an
// ephemeral port that takes the one authorization answer carrying the expected `state`, answers
// the browser with a short page and emits finished(). Other paths get 404 and are ignored.
class LoopbackReceiver : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        enum Kind { Code, Cancelled, Failed };
        Kind kind;
        QString value;  // the code (Code) or the failure text (Failed)
    };

    explicit LoopbackReceiver(QString expectedState, QObject *parent = nullptr);

    // Starts listening; false (with errorString()) when no port could be bound.
    bool listen();
    QString errorString() const { return m_server.errorString(); }
    QString redirectUri() const;

    // Ends the flow as cancelled (the app's cancel or no answer in time), if it has not ended.
    void cancel();
    const std::optional<Outcome> &outcome() const { return m_outcome; }

signals:
    void finished();

private:
    void onConnection();
    void handleRequest(class QTcpSocket *socket, const QByteArray &head);
    void end(Outcome outcome);

    QString m_expectedState;
    QTcpServer m_server;
    std::optional<Outcome> m_outcome;
};

}  // namespace kolvex
