#include "firebase/firestore/listen_call.h"

#include <optional>

#include "firebase/firestore/firestore_value.h"

namespace kolvex {
namespace v1 = google::firestore::v1;

class ListenCall::Reactor : public grpc::ClientBidiReactor<v1::ListenRequest, v1::ListenResponse> {
public:
    Reactor(std::shared_ptr<Shared> shared, const v1::ListenRequest &request)
        : m_shared(std::move(shared)), m_request(request)
    {
    }

    void begin(v1::Firestore::Stub *stub)
    {
        stub->async()->Listen(&m_shared->context, this);
        StartWrite(&m_request);
        StartRead(&m_response);
        // May finish the call (and delete this) before returning: nothing may follow.
        StartCall();
    }

    void OnWriteDone(bool) override {}

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;  // OnDone follows with the status
        struct Message {
            v1::ListenResponse response;
            std::optional<DocumentSnapshot> document;
        };
        auto message = std::make_shared<Message>();
        message->response = std::move(m_response);
        if (message->response.has_document_change()) {
            // The costly part of a large result: done here, off the receiver's thread.
            auto *document = message->response.mutable_document_change()->mutable_document();
            message->document = firestoreDocumentToSnapshot(*document);
            document->clear_fields();
        }
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->receiver) {
                QMetaObject::invokeMethod(
                    m_shared->receiver,
                    [handler = m_shared->onResponse, message] {
                        handler(message->response, message->document ? &*message->document : nullptr);
                    },
                    Qt::QueuedConnection);
            }
        }
        m_response.Clear();
        StartRead(&m_response);
    }

    void OnDone(const grpc::Status &status) override
    {
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->receiver) {
                QMetaObject::invokeMethod(
                    m_shared->receiver, [handler = m_shared->onDone, status] { handler(status); },
                    Qt::QueuedConnection);
            }
        }
        delete this;
    }

private:
    std::shared_ptr<Shared> m_shared;  // keeps the context alive until the call is done
    v1::ListenRequest m_request;
    v1::ListenResponse m_response;
};

std::shared_ptr<ListenCall> ListenCall::start(v1::Firestore::Stub *stub,
                                              const std::vector<std::pair<std::string, std::string>> &metadata,
                                              const v1::ListenRequest &request, QObject *receiver,
                                              ResponseHandler onResponse, DoneHandler onDone)
{
    auto shared = std::make_shared<Shared>();
    shared->receiver = receiver;
    shared->onResponse = std::move(onResponse);
    shared->onDone = std::move(onDone);
    for (const auto &[key, value] : metadata)
        shared->context.AddMetadata(key, value);
    std::shared_ptr<ListenCall> call(new ListenCall(shared));
    auto *reactor = new Reactor(std::move(shared), request);
    reactor->begin(stub);
    return call;
}

ListenCall::~ListenCall()
{
    cancel();
}

void ListenCall::cancel()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->receiver)
            return;
        m_shared->receiver = nullptr;
    }
    // Outside the lock: gRPC may run OnDone on this thread before TryCancel returns.
    m_shared->context.TryCancel();
}

}  // namespace kolvex
