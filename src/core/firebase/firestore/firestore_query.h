#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <memory>
#include <optional>

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/watch_state.h"

namespace grpc {
class Status;
}

namespace kolvex {

class ListenCall;

// A live query over Firestore's Listen stream. Emits the complete result (in document name
// order) at every consistent point where it differs from the last one, starting with the
// first result. A dropped stream is reopened with backoff and the last resume token; a
// refusal (permission, bad argument, authentication that fails again after a fresh token)
// ends the query with errorOccurred and nothing follows. While a dropped stream is not back
// the query is offline (offlineChanged); the back-off is capped (ListenOptions) and starts
// afresh when the system reports the network back (NetworkReturn). Lives on the thread that made it;
// destroying it (or cancel()) ends the stream without waiting.
class FirestoreQuery : public QObject {
    Q_OBJECT
public:
    FirestoreQuery(Firestore *firestore, QuerySpec spec, ListenOptions options = {}, QObject *parent = nullptr);
    ~FirestoreQuery() override;

    const QuerySpec &spec() const { return m_spec; }
    bool isActive() const { return !m_finished; }
    // The stream dropped and has not answered again since.
    bool isOffline() const { return m_offline; }
    // Stops the query; no signal follows.
    void cancel();

    // Message text of a gRPC status as the query reports it: "[cloud_firestore/{code}] {message}".
    static QString errorText(int grpcCode, const QString &message);

signals:
    void valueChanged(const kolvex::QuerySnapshot &documents);
    void errorOccurred(const QString &message);
    void offlineChanged(bool offline);

private:
    static constexpr std::int32_t kTargetId = 2;

    void connectStream();
    QCoro::Task<> connectWithToken(quint64 generation, IdTokenProvider provider);
    void startCall(quint64 generation, const std::optional<QString> &token);
    void onResponse(quint64 generation, const google::firestore::v1::ListenResponse &response,
                    DocumentSnapshot *document);
    void onDone(quint64 generation, const grpc::Status &status);
    void scheduleReconnect(const QString &reason);
    void finish(const QString &error);
    void setOffline(bool offline);
    void onNetworkReturned();
    void stopCall();
    QString label() const;

    Firestore *m_firestore;
    QuerySpec m_spec;
    ListenOptions m_options;
    WatchState m_state{kTargetId};
    std::shared_ptr<ListenCall> m_call;
    quint64 m_generation = 0;
    bool m_finished = false;
    bool m_authRetried = false;
    int m_backoffMs = 0;
    bool m_offline = false;
    QTimer m_reconnectTimer;
};

}  // namespace kolvex
