#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QLocalServer;

namespace kolvex {

// One running app per user and HOME, so two windows never fight over the daemon and the
// database. The first launch takes a lock file in the app's data directory and listens on a local
// socket named after the user and that directory; a later launch finds the lock held, hands its
// arguments to the first over the socket and should exit. A lock left by a process that no longer
// runs (a crash, SIGKILL) is taken over, and so is the socket file it left.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        primary,      // this process holds the lock and takes the hand-overs of later launches
        secondary,    // another instance holds the lock and took the arguments: exit
        unguarded,    // no lock file can be made there (the directory is unusable): run unguarded
        unreachable,  // another instance holds the lock but took nothing within the limit
    };
    Q_ENUM(Role)

    // dataDir: where the lock file goes (created when missing).
    explicit SingleInstance(QString dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Decides this process's role once; blocks for at most handOffLimit (no event loop needed).
    Role claim(const QStringList &arguments, std::chrono::milliseconds handOffLimit = std::chrono::seconds(5));

    QString lockFilePath() const;
    // The local socket's name: a full path under XDG_RUNTIME_DIR when there is one, else a
    // name that Qt places in the temporary directory. Holds the user id and a hash of dataDir.
    QString serverName() const;
    // Why the role is unguarded or unreachable; empty otherwise.
    QString errorText() const { return m_error; }

signals:
    // A later launch handed over its arguments (its argv, program name first).
    void activationRequested(const QStringList &arguments);

private:
    bool listen();
    bool handOff(const QStringList &arguments, int limitMs);
    void onConnection();

    QString m_dataDir;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QString m_error;
};

}  // namespace kolvex
