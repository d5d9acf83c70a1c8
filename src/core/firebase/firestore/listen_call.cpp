#include "firebase/firestore/listen_call.h"

#include <grpcpp/generic/generic_stub.h>

#include "firebase/firestore/encoded_value.h"
#include "firebase/firestore/firestore_value.h"

namespace kolvex {
namespace v1 = google::firestore::v1;

namespace {

// Firestore's Listen method, read as ListenResponseEncoded (the call keeps a pointer to the name).
const std::string kListenMethod = "/google.firestore.v1.Firestore/Listen";

}  // namespace

bool readListenResponse(v1::ListenResponseEncoded &encoded, ListenMessage &message)
{
    message.document.reset();
    v1::ListenResponse &response = message.response;
    response.Clear();
    switch (encoded.response_type_case()) {
    case v1::ListenResponseEncoded::kTargetChange:
        response.mutable_target_change()->Swap(encoded.mutable_target_change());
        return true;
    case v1::ListenResponseEncoded::kDocumentDelete:
        response.mutable_document_delete()->Swap(encoded.mutable_document_delete());
        return true;
    case v1::ListenResponseEncoded::kDocumentRemove:
        response.mutable_document_remove()->Swap(encoded.mutable_document_remove());
        return true;
    case v1::ListenResponseEncoded::kFilter:
        response.mutable_filter()->Swap(encoded.mutable_filter());
        return true;
    case v1::ListenResponseEncoded::RESPONSE_TYPE_NOT_SET:
        return true;
    case v1::ListenResponseEncoded::kDocumentChange:
        break;
    }

    auto &encodedChange = *encoded.mutable_document_change();
    std::string bytes;
    if (encodedChange.document_size() == 1) {
        bytes.swap(*encodedChange.mutable_document(0));
    } else {
        for (const std::string &part : encodedChange.document())
            bytes += part;
    }
    EncodedDocumentHead head;
    if (!encodedDocumentIsPlain(bytes, &head)) {
        // Protobuf reads the whole answer, as if it had come as a ListenResponse.
        encodedChange.clear_document();
        encodedChange.add_document()->swap(bytes);
        if (!response.ParseFromString(encoded.SerializeAsString()))
            return false;
        auto *document = response.mutable_document_change()->mutable_document();
        message.document = firestoreDocumentToSnapshot(*document);
        document->clear_fields();
        return true;
    }
    auto *change = response.mutable_document_change();
    change->mutable_target_ids()->Swap(encodedChange.mutable_target_ids());
    change->mutable_removed_target_ids()->Swap(encodedChange.mutable_removed_target_ids());
    auto *document = change->mutable_document();
    document->set_name(head.name.data(), head.name.size());
    if (!head.createTime.empty())
        document->mutable_create_time()->ParseFromArray(head.createTime.data(), int(head.createTime.size()));
    if (!head.updateTime.empty())
        document->mutable_update_time()->ParseFromArray(head.updateTime.data(), int(head.updateTime.size()));
    const std::string &name = document->name();
    const auto slash = name.rfind('/');
    message.document = DocumentSnapshot::fromEncoded(
        QString::fromStdString(name), QString::fromStdString(slash == std::string::npos ? name : name.substr(slash + 1)),
        std::move(bytes));
    return true;
}

class ListenCall::Reactor : public grpc::ClientBidiReactor<v1::ListenRequest, v1::ListenResponseEncoded> {
public:
    Reactor(std::shared_ptr<Shared> shared, const std::shared_ptr<grpc::Channel> &channel, const v1::ListenRequest &request)
        : m_shared(std::move(shared)), m_stub(channel), m_request(request)
    {
    }

    void begin()
    {
        m_stub.PrepareBidiStreamingCall(&m_shared->context, kListenMethod, grpc::StubOptions(), this);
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
        // The costly part of a large result: done here, off the receiver's thread.
        auto message = std::make_shared<ListenMessage>();
        if (!readListenResponse(m_response, *message))
            return;  // as gRPC ends the reading of a message protobuf cannot parse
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
    grpc::TemplatedGenericStub<v1::ListenRequest, v1::ListenResponseEncoded> m_stub;
    v1::ListenRequest m_request;
    v1::ListenResponseEncoded m_response;
};

std::shared_ptr<ListenCall> ListenCall::start(const std::shared_ptr<grpc::Channel> &channel,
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
    auto *reactor = new Reactor(std::move(shared), channel, request);
    reactor->begin();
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
