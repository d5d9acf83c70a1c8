#include "firebase/firestore/firestore_query.h"

#include <QPointer>
#include <QRandomGenerator>

#include <grpcpp/grpcpp.h>

#include "firebase/firebase_app.h"
#include "firebase/firestore/firestore_value.h"
#include "firebase/firestore/listen_call.h"
#include "firebase/firestore/network_return.h"
#include "util/logging.h"

namespace kolvex {
namespace v1 = google::firestore::v1;

namespace {

QString codeName(int code)
{
    switch (code) {
    case grpc::StatusCode::OK: return QStringLiteral("ok");
    case grpc::StatusCode::CANCELLED: return QStringLiteral("cancelled");
    case grpc::StatusCode::UNKNOWN: return QStringLiteral("unknown");
    case grpc::StatusCode::INVALID_ARGUMENT: return QStringLiteral("invalid-argument");
    case grpc::StatusCode::DEADLINE_EXCEEDED: return QStringLiteral("deadline-exceeded");
    case grpc::StatusCode::NOT_FOUND: return QStringLiteral("not-found");
    case grpc::StatusCode::ALREADY_EXISTS: return QStringLiteral("already-exists");
    case grpc::StatusCode::PERMISSION_DENIED: return QStringLiteral("permission-denied");
    case grpc::StatusCode::RESOURCE_EXHAUSTED: return QStringLiteral("resource-exhausted");
    case grpc::StatusCode::FAILED_PRECONDITION: return QStringLiteral("failed-precondition");
    case grpc::StatusCode::ABORTED: return QStringLiteral("aborted");
    case grpc::StatusCode::OUT_OF_RANGE: return QStringLiteral("out-of-range");
    case grpc::StatusCode::UNIMPLEMENTED: return QStringLiteral("unimplemented");
    case grpc::StatusCode::INTERNAL: return QStringLiteral("internal");
    case grpc::StatusCode::UNAVAILABLE: return QStringLiteral("unavailable");
    case grpc::StatusCode::DATA_LOSS: return QStringLiteral("data-loss");
    case grpc::StatusCode::UNAUTHENTICATED: return QStringLiteral("unauthenticated");
    default: return QStringLiteral("unknown");
    }
}

// Codes after which listening again can't succeed; the Firestore SDKs treat these as final.
bool isPermanent(int code)
{
    switch (code) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::NOT_FOUND:
    case grpc::StatusCode::ALREADY_EXISTS:
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::OUT_OF_RANGE:
    case grpc::StatusCode::UNIMPLEMENTED:
    case grpc::StatusCode::DATA_LOSS:
        return true;
    default:
        return false;
    }
}

}  // namespace

FirestoreQuery::FirestoreQuery(Firestore *firestore, QuerySpec spec, ListenOptions options, QObject *parent)
    : QObject(parent), m_firestore(firestore), m_spec(std::move(spec)), m_options(options)
{
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        // The channel waits out its own back-off before it tries the address again; the
        // query's retry is the moment to try, so a server back by now is found at once.
        grpc::experimental::ChannelResetConnectionBackoff(m_firestore->channel().get());
        connectStream();
    });
    connect(NetworkReturn::instance(), &NetworkReturn::returned, this, &FirestoreQuery::onNetworkReturned);
    connectStream();
}

void FirestoreQuery::onNetworkReturned()
{
    if (m_finished || !m_reconnectTimer.isActive())
        return;
    m_backoffMs = 0;
    m_reconnectTimer.start(0);
}

void FirestoreQuery::setOffline(bool offline)
{
    if (m_offline == offline)
        return;
    m_offline = offline;
    qCInfo(lcFirestore).noquote() << QStringLiteral("%1: %2").arg(label(), offline ? QStringLiteral("offline") : QStringLiteral("back online"));
    emit offlineChanged(offline);
}

FirestoreQuery::~FirestoreQuery()
{
    stopCall();
}

QString FirestoreQuery::errorText(int grpcCode, const QString &message)
{
    return QStringLiteral("[cloud_firestore/%1] %2").arg(codeName(grpcCode), message.trimmed());
}

QString FirestoreQuery::label() const
{
    QString text = m_firestore->projectId() + QLatin1Char('/') + m_spec.collection;
    if (m_spec.where)
        text += QStringLiteral(" where %1 ==").arg(m_spec.where->field);
    return text;
}

void FirestoreQuery::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    m_reconnectTimer.stop();
    stopCall();
}

void FirestoreQuery::stopCall()
{
    ++m_generation;  // anything still queued from the old call is ignored
    if (m_call) {
        m_call->cancel();
        m_call.reset();
    }
}

void FirestoreQuery::connectStream()
{
    if (m_finished)
        return;
    stopCall();
    const quint64 generation = m_generation;
    if (IdTokenProvider provider = m_firestore->idTokenProvider())
        connectWithToken(generation, std::move(provider));
    else
        startCall(generation, std::nullopt);
}

QCoro::Task<> FirestoreQuery::connectWithToken(quint64 generation, IdTokenProvider provider)
{
    QPointer<FirestoreQuery> self(this);
    std::optional<QString> token;
    QString failure;
    try {
        token = co_await provider();
    } catch (const FirebaseException &e) {
        // Only its code: the text of a failed request names the service's address and key.
        failure = e.code();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || m_finished || generation != m_generation)
        co_return;
    if (!failure.isEmpty()) {
        // The sign-in could not be renewed now (no answer, a server fault; a refusal signs out
        // and gives no token instead): listening without it would be refused for good, so the
        // query waits and tries again, the list shown staying as it is.
        scheduleReconnect(QStringLiteral("no ID token: %1").arg(failure));
        co_return;
    }
    startCall(generation, token);
}

void FirestoreQuery::startCall(quint64 generation, const std::optional<QString> &token)
{
    const QString database = m_firestore->databaseName();
    std::vector<std::pair<std::string, std::string>> metadata{
        {"google-cloud-resource-prefix", database.toStdString()},
        {"x-goog-request-params", "database=" + database.toStdString()},
    };
    if (token && !token->isEmpty())
        metadata.emplace_back("authorization", "Bearer " + token->toStdString());

    v1::ListenRequest request;
    request.set_database(database.toStdString());
    v1::Target *target = request.mutable_add_target();
    target->set_target_id(kTargetId);
    v1::Target::QueryTarget *queryTarget = target->mutable_query();
    queryTarget->set_parent((database + QStringLiteral("/documents")).toStdString());
    v1::StructuredQuery *query = queryTarget->mutable_structured_query();
    query->add_from()->set_collection_id(m_spec.collection.toStdString());
    if (m_spec.where) {
        auto *filter = query->mutable_where()->mutable_field_filter();
        filter->mutable_field()->set_field_path(m_spec.where->field.toStdString());
        filter->set_op(v1::StructuredQuery::FieldFilter::EQUAL);
        *filter->mutable_value() = jsonToFirestoreValue(m_spec.where->value);
    }
    const bool resume = !m_state.resumeToken().empty();
    if (resume)
        target->set_resume_token(m_state.resumeToken());
    m_state.streamStarted(resume);

    m_call = ListenCall::start(
        m_firestore->channel(), metadata, request, this,
        [this, generation](const v1::ListenResponse &response, DocumentSnapshot *document) {
            onResponse(generation, response, document);
        },
        [this, generation](const grpc::Status &status) { onDone(generation, status); });
}

void FirestoreQuery::onResponse(quint64 generation, const v1::ListenResponse &response, DocumentSnapshot *document)
{
    if (generation != m_generation || m_finished)
        return;
    // Every answer of the stream: at debug level, or at info with KOLVEX_FIRESTORE_TRACE set.
    static const bool trace = qEnvironmentVariableIsSet("KOLVEX_FIRESTORE_TRACE");
    if (trace || lcFirestore().isDebugEnabled()) {
        const QString fields =
            document ? QStringLiteral(" fields ") + QString::fromStdString(document->data().dump()) : QString();
        const QString line = QStringLiteral("%1 <- %2%3")
                                 .arg(label(), QString::fromStdString(response.ShortDebugString()), fields);
        if (lcFirestore().isDebugEnabled())
            qCDebug(lcFirestore).noquote() << line;
        else
            qCInfo(lcFirestore).noquote() << line;
    }
    // The stream works: the next drop starts the backoff afresh.
    m_backoffMs = 0;
    setOffline(false);
    if (response.has_target_change() && response.target_change().target_change_type() == v1::TargetChange::CURRENT)
        m_authRetried = false;

    WatchState::Outcome outcome = m_state.apply(response, document);
    switch (outcome.kind) {
    case WatchState::Outcome::Kind::None:
        break;
    case WatchState::Outcome::Kind::Snapshot:
        emit valueChanged(outcome.documents);
        break;
    case WatchState::Outcome::Kind::Relisten:
        qCInfo(lcFirestore).noquote()
            << QStringLiteral("%1: result out of step with the server, listening afresh").arg(label());
        m_state.forgetResumeToken();
        connectStream();
        break;
    case WatchState::Outcome::Kind::Error:
        finish(errorText(outcome.errorCode, outcome.errorMessage));
        break;
    }
}

void FirestoreQuery::onDone(quint64 generation, const grpc::Status &status)
{
    if (generation != m_generation || m_finished)
        return;
    m_call.reset();
    const int code = status.error_code();
    const QString message = QString::fromStdString(status.error_message());
    if (isPermanent(code)) {
        finish(errorText(code, message));
        return;
    }
    if (code == grpc::StatusCode::UNAUTHENTICATED) {
        if (m_authRetried) {
            finish(errorText(code, message));
            return;
        }
        // Once more with a token fetched now (the provider refreshes one that is about to expire).
        m_authRetried = true;
        connectStream();
        return;
    }
    scheduleReconnect(QStringLiteral("%1: %2").arg(codeName(code), message));
}

void FirestoreQuery::scheduleReconnect(const QString &reason)
{
    if (m_backoffMs == 0)
        m_backoffMs = m_options.initialBackoffMs;
    // Jitter of ±50% so many clients don't return at once.
    const double jitter = 0.5 + QRandomGenerator::global()->generateDouble();
    const int delay = static_cast<int>(m_backoffMs * jitter);
    qCInfo(lcFirestore).noquote()
        << QStringLiteral("%1: stream ended (%2), reconnecting in %3 ms").arg(label(), reason, QString::number(delay));
    m_backoffMs = std::min(m_options.maxBackoffMs, static_cast<int>(m_backoffMs * m_options.backoffFactor));
    m_reconnectTimer.start(delay);
    setOffline(true);
}

void FirestoreQuery::finish(const QString &error)
{
    if (m_finished)
        return;
    cancel();
    qCInfo(lcFirestore).noquote() << QStringLiteral("%1: query ended: %2").arg(label(), error);
    emit errorOccurred(error);
}

}  // namespace kolvex
