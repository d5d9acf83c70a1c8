/*
 * Gives the Firestore integration tests an emulator and a way to fill it. An emulator is either
 * the shared one, whose address is read from a state file, or a private one run through a bash
 * script that gets the same state directory for start and stop. Test data goes in through the
 * admin side: each document change becomes one Write, sent by a blocking Commit with owner
 * metadata. Clearing a project goes over HTTP instead. Admin failures surface as exceptions, while
 * a failed start returns false and leaves the script's output in the log.
 */
#include "emulator_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <grpcpp/grpcpp.h>

#include <stdexcept>

#include "firebase/firestore/firestore_value.h"

namespace kolvex::test {
namespace v1 = google::firestore::v1;

namespace {

QString scriptPath()
{
    return qEnvironmentVariable("KOLVEX_FIRESTORE_EMULATOR_SCRIPT");
}

void addAdminMetadata(grpc::ClientContext &context, const QString &projectId)
{
    const std::string database = "projects/" + projectId.toStdString() + "/databases/(default)";
    context.AddMetadata("google-cloud-resource-prefix", database);
    // The emulator's owner credential: writes pass whatever the security rules say.
    context.AddMetadata("authorization", "Bearer owner");
}

}  // namespace

QString sharedEmulatorHost()
{
    QFile file(qEnvironmentVariable("KOLVEX_FIRESTORE_EMULATOR_STATE") + QStringLiteral("/host"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString uniqueProjectId(const QString &prefix)
{
    // Id128 prints the UUID as 32 hex digits without braces or dashes, so the prefix "outage"
    // gives "outage-" plus 12 hex digits.
    return prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

PrivateEmulator::PrivateEmulator()
{
    // The process id separates parallel test programs and the counter separates instances within
    // one: the third in process 4711 gets a directory ending in "-4711-3".
    static int counter = 0;
    m_stateDir = QDir::tempPath() + QStringLiteral("/kolvex-fs-emulator-%1-%2")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(++counter);
}

PrivateEmulator::~PrivateEmulator()
{
    // Stop comes first because the script is handed the state directory, which the next line
    // deletes.
    stop();
    QDir(m_stateDir).removeRecursively();
}

bool PrivateEmulator::start(quint16 port)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), {scriptPath(), QStringLiteral("start"), m_stateDir,
                                           port ? QString::number(port) : QStringLiteral("-")});
    process.waitForFinished(90000);
    m_log = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    // The script's last output line is taken as host:port; anything printed before it stays in the
    // log only.
    m_host = m_log.trimmed().split(QLatin1Char('\n')).last().trimmed();
    return true;
}

void PrivateEmulator::stop()
{
    // m_host is left as it was, so port() still returns the old port and a test can start again on
    // it.
    QProcess process;
    process.start(QStringLiteral("bash"), {scriptPath(), QStringLiteral("stop"), m_stateDir});
    process.waitForFinished(30000);
}

quint16 PrivateEmulator::port() const
{
    return static_cast<quint16>(m_host.section(QLatin1Char(':'), -1).toUInt());
}

EmulatorAdmin::EmulatorAdmin(const QString &host) : m_host(host)
{
    m_stub = v1::Firestore::NewStub(grpc::CreateChannel(host.toStdString(), grpc::InsecureChannelCredentials()));
}

EmulatorAdmin::~EmulatorAdmin() = default;

void EmulatorAdmin::commit(const QString &projectId, const v1::Write &write)
{
    v1::CommitRequest request;
    request.set_database("projects/" + projectId.toStdString() + "/databases/(default)");
    *request.add_writes() = write;
    v1::CommitResponse response;
    grpc::ClientContext context;
    addAdminMetadata(context, projectId);
    // Without a deadline, a call to an emulator that hangs could block the test forever.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
    const grpc::Status status = m_stub->Commit(&context, request, &response);
    if (!status.ok())
        throw std::runtime_error("Commit failed: " + status.error_message());
}

void EmulatorAdmin::setDocument(const QString &projectId, const QString &path, const nlohmann::ordered_json &data)
{
    v1::Write write;
    // No update mask is set, so the write creates the document or replaces it whole; fields absent
    // from data do not survive.
    write.mutable_update()->set_name("projects/" + projectId.toStdString() + "/databases/(default)/documents/"
                                     + path.toStdString());
    setFirestoreFields(write.mutable_update(), data);
    commit(projectId, write);
}

void EmulatorAdmin::setRawDocument(const QString &projectId, const QString &path, v1::Document document)
{
    v1::Write write;
    // Replaces any name the caller's document already had, and must precede the move.
    document.set_name("projects/" + projectId.toStdString() + "/databases/(default)/documents/" + path.toStdString());
    *write.mutable_update() = std::move(document);
    commit(projectId, write);
}

void EmulatorAdmin::deleteDocument(const QString &projectId, const QString &path)
{
    v1::Write write;
    write.set_delete_("projects/" + projectId.toStdString() + "/databases/(default)/documents/" + path.toStdString());
    commit(projectId, write);
}

void EmulatorAdmin::clearProject(const QString &projectId)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/emulator/v1/projects/%2/databases/(default)/documents")
                                     .arg(m_host, projectId)));
    QNetworkReply *reply = manager.deleteResource(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait after 20 s if finished never fires; isFinished() below then tells a timeout
    // from a reply.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    // Copied out before the reply is deleted, since the exception text needs it.
    const QString error = reply->errorString();
    delete reply;
    if (!ok)
        throw std::runtime_error("clearing the project failed: " + error.toStdString());
}

}  // namespace kolvex::test
