#pragma once

#include <QObject>
#include <QPointer>

#include <grpcpp/grpcpp.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/proto/firestore_v1.grpc.pb.h"

namespace kolvex {

// One Listen answer as the receiver gets it: for a document_change, `document` holds the
// document (its fields kept encoded when they are plain, else decoded into a tree) and the
// response's document has no fields.
struct ListenMessage {
    google::firestore::v1::ListenResponse response;
    std::optional<DocumentSnapshot> document;
};

// Turns an answer as read off the stream into that form (`encoded` is moved from); false when
// protobuf would not parse it as a ListenResponse.
bool readListenResponse(google::firestore::v1::ListenResponseEncoded &encoded, ListenMessage &message);

// One Listen stream on gRPC's own threads, which also decode the documents. Every response and the final status are handed
// to `receiver`'s thread as queued calls; nothing of the receiver is touched on gRPC threads.
// cancel() detaches the receiver and cancels the call without waiting for it to wind down:
// the reactor frees itself when gRPC reports the call done.
class ListenCall {
public:
    // A response; for a document_change, `document` holds the document already decoded (on the
    // gRPC thread) and the response's copy of the fields is cleared.
    using ResponseHandler =
        std::function<void(const google::firestore::v1::ListenResponse &response, DocumentSnapshot *document)>;
    using DoneHandler = std::function<void(const grpc::Status &)>;

    static std::shared_ptr<ListenCall> start(const std::shared_ptr<grpc::Channel> &channel,
                                             const std::vector<std::pair<std::string, std::string>> &metadata,
                                             const google::firestore::v1::ListenRequest &request,
                                             QObject *receiver, ResponseHandler onResponse, DoneHandler onDone);
    ~ListenCall();

    void cancel();

private:
    class Reactor;
    struct Shared {
        std::mutex mutex;
        QObject *receiver = nullptr;  // null once cancelled
        ResponseHandler onResponse;
        DoneHandler onDone;
        grpc::ClientContext context;
    };
    explicit ListenCall(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    std::shared_ptr<Shared> m_shared;
};

}  // namespace kolvex
