#include "firebase/firestore/watch_state.h"

#include <algorithm>

#include "firebase/firestore/firestore_value.h"

namespace kolvex {
namespace v1 = google::firestore::v1;

void WatchState::streamStarted(bool resumed)
{
    m_pending.clear();
    m_pendingReset = !resumed;
    m_current = false;
    m_pendingResumeToken = resumed ? m_resumeToken : std::string();
}

bool WatchState::concernsUs(const google::protobuf::RepeatedField<std::int32_t> &targetIds, bool emptyMeansAll) const
{
    if (targetIds.empty())
        return emptyMeansAll;
    return std::find(targetIds.begin(), targetIds.end(), m_targetId) != targetIds.end();
}

WatchState::Outcome WatchState::apply(const v1::ListenResponse &response, DocumentSnapshot *decoded)
{
    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange:
        return applyTargetChange(response.target_change());
    case v1::ListenResponse::kDocumentChange: {
        const auto &change = response.document_change();
        if (concernsUs(change.target_ids(), false))
            m_pending[change.document().name()] =
                decoded ? std::move(*decoded) : firestoreDocumentToSnapshot(change.document());
        else if (concernsUs(change.removed_target_ids(), false))
            m_pending[change.document().name()] = std::nullopt;
        return {};
    }
    case v1::ListenResponse::kDocumentDelete:
        // A deleted document can't stay in any result, so an empty target list counts as ours too.
        if (concernsUs(response.document_delete().removed_target_ids(), true))
            m_pending[response.document_delete().document()] = std::nullopt;
        return {};
    case v1::ListenResponse::kDocumentRemove:
        if (concernsUs(response.document_remove().removed_target_ids(), true))
            m_pending[response.document_remove().document()] = std::nullopt;
        return {};
    case v1::ListenResponse::kFilter:
        if (response.filter().target_id() == m_targetId
            && expectedCount() != static_cast<std::size_t>(std::max(0, response.filter().count()))) {
            // Some removal was missed: drop everything pending and list the target afresh.
            m_pending.clear();
            m_current = false;
            Outcome outcome;
            outcome.kind = Outcome::Kind::Relisten;
            return outcome;
        }
        return {};
    case v1::ListenResponse::RESPONSE_TYPE_NOT_SET:
        return {};
    }
    return {};
}

WatchState::Outcome WatchState::applyTargetChange(const v1::TargetChange &change)
{
    const bool ours = concernsUs(change.target_ids(), true);
    if (ours && !change.resume_token().empty())
        m_pendingResumeToken = change.resume_token();

    switch (change.target_change_type()) {
    case v1::TargetChange::NO_CHANGE:
        if (change.target_ids().empty() && change.has_read_time())
            return raiseIfConsistent();
        return {};
    case v1::TargetChange::ADD:
        return {};
    case v1::TargetChange::REMOVE:
        if (ours) {
            Outcome outcome;
            if (change.has_cause() && change.cause().code() != 0) {
                outcome.kind = Outcome::Kind::Error;
                outcome.errorCode = change.cause().code();
                outcome.errorMessage = QString::fromStdString(change.cause().message());
            } else {
                outcome.kind = Outcome::Kind::Relisten;
            }
            return outcome;
        }
        return {};
    case v1::TargetChange::CURRENT:
        if (ours)
            m_current = true;
        return {};
    case v1::TargetChange::RESET:
        if (ours) {
            // The whole result follows again, then CURRENT.
            m_pending.clear();
            m_pendingReset = true;
            m_current = false;
        }
        return {};
    default:
        return {};
    }
}

WatchState::Outcome WatchState::raiseIfConsistent()
{
    if (!m_current)
        return {};

    bool changed = !m_raised;
    if (m_pendingReset) {
        std::map<std::string, DocumentSnapshot> next;
        for (auto &[name, document] : m_pending) {
            if (document)
                next.emplace(name, std::move(*document));
        }
        if (!changed)
            changed = next != m_documents;
        m_documents = std::move(next);
    } else {
        for (auto &[name, document] : m_pending) {
            auto it = m_documents.find(name);
            if (!document) {
                if (it != m_documents.end()) {
                    m_documents.erase(it);
                    changed = true;
                }
            } else if (it == m_documents.end()) {
                m_documents.emplace(name, std::move(*document));
                changed = true;
            } else if (!(it->second == *document)) {
                it->second = std::move(*document);
                changed = true;
            }
        }
    }
    m_pending.clear();
    m_pendingReset = false;
    m_resumeToken = m_pendingResumeToken;

    if (!changed)
        return {};
    m_raised = true;
    Outcome outcome;
    outcome.kind = Outcome::Kind::Snapshot;
    outcome.documents = documents();
    return outcome;
}

std::size_t WatchState::expectedCount() const
{
    std::size_t count = 0;
    if (m_pendingReset) {
        for (const auto &[name, document] : m_pending)
            count += document ? 1 : 0;
        return count;
    }
    count = m_documents.size();
    for (const auto &[name, document] : m_pending) {
        const bool present = m_documents.count(name) > 0;
        if (document && !present)
            ++count;
        else if (!document && present)
            --count;
    }
    return count;
}

QuerySnapshot WatchState::documents() const
{
    QuerySnapshot list;
    list.reserve(static_cast<qsizetype>(m_documents.size()));
    for (const auto &[name, document] : m_documents)
        list.append(document);
    return list;
}

}  // namespace kolvex
