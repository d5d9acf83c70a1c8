#include "firebase/firestore/firestore.h"

#include <map>
#include <tuple>

#include <grpcpp/grpcpp.h>

#include "firebase/firebase_app.h"
#include "firebase/firestore/firestore_query.h"
#include "firebase/firestore/proto/firestore_v1.grpc.pb.h"
#include "util/logging.h"

namespace kolvex {

FirestoreSettings FirestoreSettings::fromEnvironment()
{
    FirestoreSettings settings;
    const QByteArray emulator = qgetenv("FIRESTORE_EMULATOR_HOST").trimmed();
    const QByteArray host = qgetenv("KOLVEX_FIRESTORE_HOST").trimmed();
    if (!emulator.isEmpty()) {
        settings.host = QString::fromUtf8(emulator);
        settings.ssl = false;
    } else if (!host.isEmpty()) {
        settings.host = QString::fromUtf8(host);
    }
    return settings;
}

namespace {

// One channel per address and security for the whole process, never released: gRPC 1.51's
// callback API shares one completion queue among channels and trips an assertion when the
// last channel using it goes away while another is being set up.
std::shared_ptr<grpc::Channel> sharedChannel(const FirestoreSettings &settings)
{
    static std::mutex mutex;
    static auto *channels = new std::map<std::tuple<QString, bool, int>, std::shared_ptr<grpc::Channel>>();
    std::lock_guard lock(mutex);
    auto &channel = (*channels)[{settings.host, settings.ssl, settings.maxChannelReconnectBackoffMs}];
    if (!channel) {
        grpc::ChannelArguments args;
        args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, settings.maxChannelReconnectBackoffMs);
        args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, std::min(1000, settings.maxChannelReconnectBackoffMs));
        auto credentials = settings.ssl ? grpc::SslCredentials(grpc::SslCredentialsOptions())
                                        : grpc::InsecureChannelCredentials();
        channel = grpc::CreateCustomChannel(settings.host.toStdString(), credentials, args);
    }
    return channel;
}

}  // namespace

Firestore *Firestore::instanceFor(FirebaseApp *app)
{
    // Never freed: queries may refer to an instance until the process ends. Keyed by the app's
    // name and project rather than its address, which a re-initialised app (tests) may reuse.
    static std::mutex mutex;
    static auto *instances = new std::map<std::pair<QString, QString>, Firestore *>();
    std::lock_guard lock(mutex);
    Firestore *&instance = (*instances)[{app->name(), app->options().projectId}];
    if (!instance)
        instance = new Firestore(app->options().projectId);
    return instance;
}

Firestore::Firestore(QString projectId, std::optional<FirestoreSettings> settings)
    : m_projectId(std::move(projectId)), m_settings(std::move(settings))
{
}

Firestore::~Firestore() = default;

QString Firestore::databaseName() const
{
    return QStringLiteral("projects/%1/databases/(default)").arg(m_projectId);
}

void Firestore::setIdTokenProvider(IdTokenProvider provider)
{
    std::lock_guard lock(m_mutex);
    m_tokenProvider = std::move(provider);
}

IdTokenProvider Firestore::idTokenProvider() const
{
    std::lock_guard lock(m_mutex);
    return m_tokenProvider;
}

const FirestoreSettings &Firestore::settings()
{
    ensureChannel();
    return *m_settings;
}

void Firestore::ensureChannel()
{
    std::lock_guard lock(m_mutex);
    if (m_stub)
        return;
    if (!m_settings)
        m_settings = FirestoreSettings::fromEnvironment();
    m_channel = sharedChannel(*m_settings);
    m_stub = google::firestore::v1::Firestore::NewStub(m_channel);
    const QString transport = m_settings->ssl ? QStringLiteral("TLS") : QStringLiteral("plaintext (emulator)");
    qCInfo(lcFirestore).noquote() << QStringLiteral("%1: %2 %3").arg(m_projectId, transport, m_settings->host);
}

google::firestore::v1::Firestore::Stub *Firestore::stub()
{
    ensureChannel();
    return m_stub.get();
}

std::shared_ptr<grpc::Channel> Firestore::channel()
{
    ensureChannel();
    std::lock_guard lock(m_mutex);
    return m_channel;
}

std::unique_ptr<FirestoreQuery> Firestore::listen(QuerySpec spec, ListenOptions options)
{
    return std::make_unique<FirestoreQuery>(this, std::move(spec), options);
}

}  // namespace kolvex
