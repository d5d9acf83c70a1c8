#include "startup/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kolvex {

namespace {

// A hand-over is one line of JSON (the argument list); anything longer is not one of ours.
constexpr qsizetype kMaxMessage = 1 << 20;
// A client that connects and says nothing is dropped after this long.
constexpr int kIdleClientMs = 5000;
const QByteArray kAck = "ok\n";

QString userKey()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

}  // namespace

SingleInstance::SingleInstance(QString dataDir, QObject *parent) : QObject(parent), m_dataDir(std::move(dataDir)) {}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: once the lock is free a new instance may listen on the
    // same name, and closing this server afterwards would delete its socket file.
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
}

QString SingleInstance::lockFilePath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("instance.lock"));
}

QString SingleInstance::serverName() const
{
    // The same directory reached through a symbolic link is the same instance.
    QString dir = QFileInfo(m_dataDir).canonicalFilePath();
    if (dir.isEmpty())
        dir = QFileInfo(m_dataDir).absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString name = QStringLiteral("kolvex-ipfs-%1-%2").arg(userKey(), QString::fromLatin1(hash));
    // The per-user runtime directory is private to the user; elsewhere Qt uses the shared
    // temporary directory and the socket's own permissions keep other users out.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
    return name;
}

SingleInstance::Role SingleInstance::claim(const QStringList &arguments, std::chrono::milliseconds handOffLimit)
{
    if (!QDir().mkpath(m_dataDir)) {
        m_error = QStringLiteral("cannot create %1").arg(m_dataDir);
        return Role::unguarded;
    }
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a holder that no longer runs makes the lock stale, never the lock's age.
    m_lock->setStaleLockTime(0);

    const QDeadlineTimer deadline(handOffLimit);
    while (true) {
        if (m_lock->tryLock(0)) {
            // Without the socket later launches cannot hand over, but this one still runs alone.
            listen();
            return Role::primary;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_error = QStringLiteral("cannot create the lock file %1").arg(lockFilePath());
            return Role::unguarded;
        }
        // The holder may have taken the lock and not be listening yet: try until the limit.
        if (handOff(arguments, int(std::max<qint64>(deadline.remainingTime(), 0))))
            return Role::secondary;
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("another instance holds %1 but did not answer on %2")
                          .arg(lockFilePath(), serverName());
            return Role::unreachable;
        }
        QThread::msleep(50);
    }
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    // Holding the lock, nobody else serves this name: a socket file there is a crashed holder's.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName())) {
        m_error = QStringLiteral("cannot listen on %1: %2").arg(serverName(), m_server->errorString());
        return false;
    }
    return true;
}

bool SingleInstance::handOff(const QStringList &arguments, int limitMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(limitMs))
        return false;
    const QDeadlineTimer deadline(limitMs);
    socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 0))))
        return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0))))
            return false;
        reply += socket.readAll();
    }
    return reply == kAck;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        QTimer::singleShot(kIdleClientMs, socket, drop);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, drop] {
            *buffer += socket->readAll();
            const qsizetype newline = buffer->indexOf('\n');
            if (newline < 0) {
                if (buffer->size() > kMaxMessage)
                    drop();
                return;
            }
            const QJsonDocument message = QJsonDocument::fromJson(buffer->left(newline));
            buffer->clear();
            if (!message.isArray()) {
                drop();
                return;
            }
            QStringList arguments;
            for (const auto &value : message.array())
                arguments.append(value.toString());
            socket->write(kAck);
            socket->flush();
            socket->disconnectFromServer();
            emit activationRequested(arguments);
        });
    }
}

}  // namespace kolvex
