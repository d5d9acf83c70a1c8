/*
 * Holds the shared plumbing of the tests: scoped environment changes, port selection, child
 * processes and waiting. A peer that picks its own port goes through startPeer(), which launches a
 * ChildProcess and reads the port from its output; AppPorts reserves ports that must be known
 * beforehand. Waiting runs the Qt event loop, which also collects child output, so slots can run
 * during a wait. Destructors undo the changes, so overlapping environment scopes must end in
 * reverse order.
 */
#include "test_support.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#endif

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include "store/database.h"

namespace kolvex::test {

// Presence is saved apart from the value, since qgetenv returns an empty array both for an unset
// variable and for an empty one.
TempHome::TempHome()
    : m_oldHome(qgetenv("HOME")), m_oldProfile(qgetenv("USERPROFILE")),
      m_hadHome(qEnvironmentVariableIsSet("HOME")), m_hadProfile(qEnvironmentVariableIsSet("USERPROFILE"))
{
    closeAppDatabaseForTesting();
    qputenv("HOME", m_dir.path().toUtf8());
    qunsetenv("USERPROFILE");
}

TempHome::~TempHome()
{
    // Closed in the body, before the member m_dir is destroyed and deletes the folder.
    closeAppDatabaseForTesting();
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
    if (m_hadProfile)
        qputenv("USERPROFILE", m_oldProfile);
    else
        qunsetenv("USERPROFILE");
}

// No value unsets the variable, while an empty array sets it to empty. The name is copied, so the
// caller's pointer need not outlive the constructor.
ScopedEnv::ScopedEnv(const char *name, const std::optional<QByteArray> &value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

qint64 listeningPid(quint16 port)
{
    // The listening sockets' inodes, then the process holding one of them open.
    QSet<QByteArray> inodes;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const auto lines = f.readAll().split('\n');
        // Row 0 is the table's header.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto fields = lines[i].simplified().split(' ');
            constexpr char kListen[] = "0A";
            if (fields.size() < 10 || fields[3] != kListen)
                continue;
            const auto local = fields[1];
            // The local address is hex: "0100007F:1F90" gives 1F90, port 8080.
            if (local.mid(local.lastIndexOf(':') + 1).toUInt(nullptr, 16) == port)
                inodes.insert("socket:[" + fields[9] + ']');
        }
    }
    if (inodes.isEmpty())
        return 0;
    const auto pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const auto &pid : pids) {
        bool numeric = false;
        const qint64 value = pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString fdDir = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
        // QDir::System is needed because these links point to sockets, not regular files. A
        // process whose descriptors cannot be read lists nothing and is passed over.
        for (const auto &fd : QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {};
            const auto n = ::readlink(QFile::encodeName(fdDir + u'/' + fd).constData(), target, sizeof target - 1);
            // readlink adds no terminator, so n sets the length. If several processes share the
            // socket, the first one listed is returned.
            if (n > 0 && inodes.contains(QByteArray(target, n)))
                return value;
        }
    }
    return 0;
}

bool requireIndependentPeer(bool present, const QString &why)
{
    if (present)
        return true;
    if (qEnvironmentVariable("CI") == u"true") {
        // qFail only records the failure, so the caller must still return on false.
        QTest::qFail(qPrintable(why + QStringLiteral(" (CI runs every independent peer)")), __FILE__, __LINE__);
        return false;
    }
    std::fprintf(stderr, "SKIP: %s\n", qPrintable(why));
    // _Exit flushes no stdio buffers and runs no destructors, so pending output has to be written
    // out first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(kSkipExitCode);
}

quint16 closedPort()
{
    // Bound, never listening: connecting is refused. The descriptor is never closed (it goes with
    // the process), without SO_REUSEADDR so nobody binds the port beside it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    // Binding to port 0 lets the kernel choose; getsockname then reads the choice back into addr.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(addr.sin_port);
}

namespace {

// The first port the kernel hands out for a port-0 bind (Linux: ip_local_port_range).
quint16 ephemeralLow()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const uint low = QString::fromLatin1(range.readAll()).simplified().section(u' ', 0, 0).toUInt(&ok);
        // "32768 60999" gives 32768. A start of 21000 or less is rejected, which leaves AppPorts
        // over 1000 candidates from 20000 up.
        if (ok && low > 21000 && low <= 65535)
            return quint16(low);
    }
    return 32768;
}

bool canListen(quint16 port)
{
    // The probe socket closes on return, so this reserves nothing; between AppPorts users the lock
    // file does.
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, port);
}

}  // namespace

AppPorts::AppPorts(int count) : m_count(count)
{
    // The lock files stay (an empty file per port ever used): removing one could race a test taking it.
    const QString dir = QDir::temp().filePath(QStringLiteral("kolvex-test-ports"));
    QDir().mkpath(dir);
    constexpr quint16 kFirst = 20000;
    const quint16 end = ephemeralLow();
    // Duplicates and failed candidates use up tries too, so the list can end short; ok() reports
    // that.
    for (int tries = 0; m_ports.size() < count && tries < 200; ++tries) {
        const auto port = quint16(QRandomGenerator::global()->bounded(int(kFirst), int(end)));
        if (m_ports.contains(port))
            continue;
        const QByteArray path = QFile::encodeName(dir + QStringLiteral("/%1.lock").arg(port));
        // A flock lasts while any copy of the descriptor is open. O_CLOEXEC stops a started daemon
        // from inheriting it and holding the port after this object is gone.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        // The lock comes first, so a port another test holds is never probed, which could collide
        // with its daemon's own bind.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !canListen(port)) {
            ::close(fd);
            continue;
        }
        m_ports.append(port);
        m_locks.append(fd);
    }
}

AppPorts::~AppPorts()
{
    // Closing the descriptor releases its lock.
    for (const int fd : std::as_const(m_locks))
        ::close(fd);
}

bool AppPorts::ok() const
{
    return m_count > 0 && m_ports.size() == m_count;
}

bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // Checks once more, so a condition that became true during the last pass still counts.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the sleep keeps the loop from
        // spinning.
        QThread::msleep(2);
    }
    return true;
}

QString binPath(const QString &name)
{
    return qEnvironmentVariable("KOLVEX_BIN_DIR") + u'/' + name;
}

ChildProcess::ChildProcess(const QString &program, const QStringList &args, const QStringList &extraEnv)
    : m_process(std::make_unique<QProcess>())
{
    auto env = QProcessEnvironment::systemEnvironment();
    for (const auto &kv : extraEnv) {
        // Splits at the first "=", so "A=b=c" sets A to "b=c".
        const auto eq = kv.indexOf(u'=');
        env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_LINUX
    // A test that crashes or ends in qFatal runs no destructor; the peer must not outlive it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    // Connected before start. The handler captures this, so the object must stay at one address;
    // owners move a unique_ptr to it instead.
    QObject::connect(m_process.get(), &QProcess::readyRead, [this] {
        m_output += QString::fromUtf8(m_process->readAll());
    });
    m_process->start(program, args);
}

ChildProcess::~ChildProcess()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool ChildProcess::waitForOutput(const QString &text, int timeoutMs)
{
    return waitUntil([&] { return m_output.contains(text); }, timeoutMs);
}

quint16 ChildProcess::waitForPort(const QRegularExpression &line, int timeoutMs)
{
    // Also stops when the process ends, so a crash at startup does not use up the whole timeout.
    // Without a match, captured(1) is empty and converts to 0.
    waitUntil([&] { return line.match(m_output).hasMatch() || m_process->state() == QProcess::NotRunning; },
              timeoutMs);
    return line.match(m_output).captured(1).toUShort();
}

QRegularExpression peerListeningLine()
{
    // No "^", because the peer's name precedes this text. Multiline lets "$" match at each line
    // end of the accumulated output.
    return QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)$"),
                              QRegularExpression::MultilineOption);
}

QRegularExpression kuboApiLine()
{
    return QRegularExpression(QStringLiteral("^RPC API server listening on /ip4/127\\.0\\.0\\.1/tcp/(\\d+)$"),
                              QRegularExpression::MultilineOption);
}

QRegularExpression kuboGatewayLine()
{
    return QRegularExpression(QStringLiteral("^Gateway server listening on /ip4/127\\.0\\.0\\.1/tcp/(\\d+)$"),
                              QRegularExpression::MultilineOption);
}

StartedPeer startPeer(const QString &program, const QStringList &args, const QStringList &extraEnv,
                      const QRegularExpression &line, int timeoutMs)
{
    StartedPeer peer;
    peer.process = std::make_unique<ChildProcess>(program, args, extraEnv);
    // On failure the process is still handed back, so its output can be read; it is killed when
    // the result is destroyed.
    peer.port = peer.process->waitForPort(line, timeoutMs);
    return peer;
}

NodePeer::NodePeer(const QString &script, const QStringList &extraArgs)
{
    const QString path = qEnvironmentVariable("KOLVEX_SOURCE_DIR") + QStringLiteral("/tests/peers/") + script;
    // extraArgs come last, after the port option.
    auto peer = startPeer(QStringLiteral("node"), QStringList{path, QStringLiteral("--port"), QStringLiteral("0")} + extraArgs);
    if (peer.port == 0)
        qFatal("peer %s did not start: %s", qPrintable(script), qPrintable(peer.output()));
    m_process = std::move(peer.process);
    m_port = peer.port;
}

QByteArray vectorBytes(qsizetype length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    // Byte 0 is 7, byte 1 is 38 and byte 8 is 255 mod 251 = 4; the pattern repeats every 251
    // bytes.
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char((quint64(i) * 31 + 7) % 251);
    return bytes;
}

}  // namespace kolvex::test
