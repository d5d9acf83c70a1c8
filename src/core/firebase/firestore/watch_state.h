#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/proto/firestore_v1.pb.h"

namespace kolvex {

// The document set of one Listen target, kept from the stream's messages the way the
// Firestore SDKs keep it: changes collect as pending until the target is CURRENT and the
// server marks a consistent point (a NO_CHANGE for all targets with a read time); only then
// are they applied, and a snapshot is raised if the result differs from the last one.
// Single-threaded; it knows nothing of the transport.
class WatchState {
public:
    struct Outcome {
        enum class Kind {
            None,      // nothing to deliver
            Snapshot,  // `documents` is the new complete result
            Relisten,  // state can't be trusted (existence filter mismatch): listen afresh without resume token
            Error,     // the server removed the target with a cause: the query ends
        };
        Kind kind = Kind::None;
        QuerySnapshot documents;
        int errorCode = 0;  // grpc::StatusCode
        QString errorMessage;
    };

    explicit WatchState(std::int32_t targetId) : m_targetId(targetId) {}

    std::int32_t targetId() const { return m_targetId; }

    // A new stream begins; resumed says whether it asked to resume from resumeToken().
    // Without resuming, the stream re-sends the whole result, which then replaces ours.
    void streamStarted(bool resumed);
    // Forget the resume token so the next stream lists the whole result again.
    void forgetResumeToken() { m_resumeToken.clear(); }
    const std::string &resumeToken() const { return m_resumeToken; }

    // `decoded`, when given, is the response's document already decoded (it is moved from).
    Outcome apply(const google::firestore::v1::ListenResponse &response, DocumentSnapshot *decoded = nullptr);

    // The committed (last consistent) result, in name order.
    QuerySnapshot documents() const;
    bool hasRaised() const { return m_raised; }

private:
    bool concernsUs(const google::protobuf::RepeatedField<std::int32_t> &targetIds, bool emptyMeansAll) const;
    Outcome applyTargetChange(const google::firestore::v1::TargetChange &change);
    Outcome raiseIfConsistent();
    std::size_t expectedCount() const;

    std::int32_t m_targetId;
    std::map<std::string, DocumentSnapshot> m_documents;                  // committed
    std::map<std::string, std::optional<DocumentSnapshot>> m_pending;     // nullopt: removed
    bool m_pendingReset = true;  // pending replaces the committed set instead of patching it
    bool m_current = false;
    bool m_raised = false;
    std::string m_resumeToken;         // matches m_documents
    std::string m_pendingResumeToken;  // matches m_documents + m_pending
};

}  // namespace kolvex
