#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "firebase/firestore/proto/firestore_v1.grpc.pb.h"
#include "firebase/id_token_provider.h"

namespace kolvex {

class FirebaseApp;
class FirestoreQuery;

// A collection, optionally narrowed by one equality condition.
struct QuerySpec {
    struct Equality {
        QString field;
        nlohmann::ordered_json value;
    };
    QString collection;
    std::optional<Equality> where;
};

// Timers of a live query; the defaults are those of the Firestore SDKs.
struct ListenOptions {
    int initialBackoffMs = 1000;
    double backoffFactor = 1.5;
    // Low, so a returning server is noticed within seconds (a wait is at most 1.5 times this).
    int maxBackoffMs = 4000;
};

// Where and how a Firestore instance connects.
struct FirestoreSettings {
    QString host = QStringLiteral("firestore.googleapis.com:443");
    bool ssl = true;
    // The channel's own reconnect backoff cap, so a returning server is noticed soon.
    int maxChannelReconnectBackoffMs = 5000;

    // The production host over TLS; KOLVEX_FIRESTORE_HOST ("host:port") names another TLS host;
    // FIRESTORE_EMULATOR_HOST (which wins) names a plaintext emulator.
    static FirestoreSettings fromEnvironment();
};

// Cloud Firestore of one Firebase project, over the public gRPC API. One instance per app;
// queries made from it share one channel, created on first use.
class Firestore {
public:
    // The instance of an app, created on first call (settings read from the environment then).
    // Instances live as long as the process.
    static Firestore *instanceFor(FirebaseApp *app);

    // A free-standing instance (tests); settings default to the environment's at first use.
    explicit Firestore(QString projectId, std::optional<FirestoreSettings> settings = {});
    ~Firestore();
    Firestore(const Firestore &) = delete;
    Firestore &operator=(const Firestore &) = delete;

    const QString &projectId() const { return m_projectId; }
    // "projects/{id}/databases/(default)"
    QString databaseName() const;

    // Queries send "authorization: Bearer {token}" whenever the provider gives a token.
    void setIdTokenProvider(IdTokenProvider provider);
    IdTokenProvider idTokenProvider() const;

    // A live query; it starts at once and ends when the object is destroyed or cancelled.
    // The Firestore must outlive it (instanceFor's instances live as long as the process).
    std::unique_ptr<FirestoreQuery> listen(QuerySpec spec, ListenOptions options = {});

    // The generated stub on the shared channel (also used by tests to seed data).
    google::firestore::v1::Firestore::Stub *stub();
    // The shared channel, for calls the generated stub does not make (the Listen stream).
    std::shared_ptr<grpc::Channel> channel();
    const FirestoreSettings &settings();

private:
    void ensureChannel();

    QString m_projectId;
    std::optional<FirestoreSettings> m_settings;
    mutable std::mutex m_mutex;
    IdTokenProvider m_tokenProvider;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<google::firestore::v1::Firestore::Stub> m_stub;
};

}  // namespace kolvex
