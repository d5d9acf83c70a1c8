// The Listen client against a scripted Firestore Listen server on loopback (our own, speaking
// the real gRPC protocol): the headers it sends, resuming after a drop, re-listening after an
// existence-filter mismatch, and how stream errors end or retry the query — cases the
// emulator doesn't produce.
#include <QtTest>

#include <grpcpp/grpcpp.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/firestore_query.h"
#include "firebase/firestore/firestore_value.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
namespace v1 = google::firestore::v1;
using nlohmann::ordered_json;

namespace {

using Stream = grpc::ServerReaderWriter<v1::ListenResponse, v1::ListenRequest>;
using Script = std::function<grpc::Status(Stream *)>;

// What one client connection showed the server: its call headers and the first request on the
// stream.
struct Connection {
    std::multimap<std::string, std::string> metadata;
    v1::ListenRequest request;

    std::string header(const std::string &key) const
    {
        auto it = metadata.find(key);
        return it == metadata.end() ? std::string("<none>") : it->second;
    }
};

// Plays one queued script per incoming stream, in the order they were added, and records each
// connection. Listen runs on gRPC's threads while the test thread adds scripts and reads
// connections, so both containers are touched only under the mutex.
class ScriptedListenService final : public v1::Firestore::Service {
public:
    void add(Script script)
    {
        std::lock_guard lock(m_mutex);
        m_scripts.push_back(std::move(script));
    }
    // Returns a copy, so a test can go through it while further streams arrive.
    std::vector<Connection> connections()
    {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }

    grpc::Status Listen(grpc::ServerContext *context, Stream *stream) override
    {
        Connection connection;
        // A stream that ends before its first request is not recorded and uses up no script.
        if (!stream->Read(&connection.request))
            return grpc::Status::OK;
        // The metadata is made of string_refs into the call's own memory, without a terminating
        // zero. They are copied by length because the record outlives the call.
        for (const auto &[key, value] : context->client_metadata())
            connection.metadata.emplace(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
        Script script;
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the script runs, so once a client has seen a response or an error,
            // its connection is already in the list.
            m_connections.push_back(connection);
            if (!m_scripts.empty()) {
                script = std::move(m_scripts.front());
                m_scripts.pop_front();
            }
        }
        // Runs outside the lock: a script may block until the client leaves, and add() and
        // connections() would then block with it. With the queue empty the stream is just held
        // open, so an unexpected extra connection shows in the count of connections.
        return script ? script(stream) : holdOpen(stream);
    }

    // Keeps the stream open until the client goes away.
    static grpc::Status holdOpen(Stream *stream)
    {
        v1::ListenRequest more;
        // Read returns false when the client finishes writing or the call is cancelled; requests
        // that come before that are dropped.
        while (stream->Read(&more)) {
        }
        return grpc::Status::OK;
    }

private:
    std::mutex m_mutex;
    std::deque<Script> m_scripts;
    std::vector<Connection> m_connections;
};

v1::ListenResponse change(const std::string &project, const std::string &id, const ordered_json &data)
{
    v1::ListenResponse response;
    auto *c = response.mutable_document_change();
    c->mutable_document()->set_name("projects/" + project + "/databases/(default)/documents/sets/" + id);
    setFirestoreFields(c->mutable_document(), data);
    // Target 2 is the id the client asks for in its request, as headersAndResumeAfterDrop checks;
    // the helpers here have to use the same one.
    c->add_target_ids(2);
    return response;
}

v1::ListenResponse target(v1::TargetChange::TargetChangeType type, const std::string &token = {})
{
    v1::ListenResponse response;
    response.mutable_target_change()->set_target_change_type(type);
    response.mutable_target_change()->add_target_ids(2);
    // An empty token on the wire is the same as none, so CURRENT can be sent without giving the
    // client a place to resume from.
    response.mutable_target_change()->set_resume_token(token);
    return response;
}

v1::ListenResponse global(const std::string &token)
{
    v1::ListenResponse response;
    // With no target ids and the type left at NO_CHANGE, this applies to all targets: with its
    // read time it marks a consistent snapshot. The tests expect one valueChanged for each of
    // these, not one per document.
    response.mutable_target_change()->set_resume_token(token);
    response.mutable_target_change()->mutable_read_time()->set_seconds(1700000000);
    return response;
}

void send(Stream *stream, const std::vector<v1::ListenResponse> &responses)
{
    for (const auto &r : responses)
        stream->Write(r);
}

// Keeps the snapshot's order, so comparing the lists checks the sorting as well as the members.
QStringList ids(const QuerySnapshot &snapshot)
{
    QStringList list;
    for (const auto &d : snapshot)
        list.append(d.id);
    return list;
}

}  // namespace

class ListenProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void headersAndResumeAfterDrop();
    void existenceFilterMismatchListensAfresh();
    void unauthenticatedRetriesOnceWithAFreshToken();
    void aTokenThatCannotBeRenewedIsWaitedFor();
    void permanentErrorsEndTheQuery_data();
    void permanentErrorsEndTheQuery();

private:
    // Starts the query used by the tests and collects its signals. The connections are made after
    // listen() has returned, so anything emitted during that call is not collected; a test that
    // needs the state from then has to ask the query itself.
    std::unique_ptr<FirestoreQuery> listen(Firestore &firestore)
    {
        ListenOptions options;
        // Short back-offs: after a drop the next attempt comes within 200 ms, far inside the 15 s
        // the tests wait.
        options.initialBackoffMs = 50;
        options.maxBackoffMs = 200;
        auto query = firestore.listen(QuerySpec{QStringLiteral("sets"), std::nullopt}, options);
        connect(query.get(), &FirestoreQuery::valueChanged, this, [this](const QuerySnapshot &s) { m_values.append(s); });
        connect(query.get(), &FirestoreQuery::errorOccurred, this, [this](const QString &e) { m_errors.append(e); });
        return query;
    }
    FirestoreSettings settings() const
    {
        FirestoreSettings s;
        // The port is known only after init() has started the server.
        s.host = QStringLiteral("127.0.0.1:%1").arg(m_port);
        s.ssl = false;
        return s;
    }

    std::unique_ptr<ScriptedListenService> m_service;
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
    QList<QuerySnapshot> m_values;
    QStringList m_errors;
};

// Qt Test runs this before each test function and each data row, so scripts, connections and
// collected signals never carry over.
void ListenProtocolTest::init()
{
    m_values.clear();
    m_errors.clear();
    m_service = std::make_unique<ScriptedListenService>();
    grpc::ServerBuilder builder;
    // Port 0 lets the system pick a free one; BuildAndStart writes it to m_port, or leaves 0 there
    // if binding failed.
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
    builder.RegisterService(m_service.get());
    m_server = builder.BuildAndStart();
    QVERIFY(m_server);
    QVERIFY(m_port > 0);
}

void ListenProtocolTest::cleanup()
{
    // Streams still open after two seconds are cancelled, which also ends a holdOpen. The server
    // keeps a plain pointer to the service, so it has to be gone before the service is.
    m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    m_server.reset();
    m_service.reset();
}

void ListenProtocolTest::headersAndResumeAfterDrop()
{
    m_service->add([](Stream *stream) {
        // Two different tokens arrive before the drop: "r0" with CURRENT and "r1" with the
        // snapshot. The second connection has to resume from the later one.
        send(stream, {target(v1::TargetChange::ADD), change("p1", "a", {{"n", 1}}),
                      target(v1::TargetChange::CURRENT, "r0"), global("r1")});
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, "connection reset");
    });
    // Resumed: only what changed since "r1" comes.
    m_service->add([](Stream *stream) {
        send(stream, {target(v1::TargetChange::ADD), change("p1", "b", {{"n", 2}}),
                      target(v1::TargetChange::CURRENT, "r2"), global("r3")});
        return ScriptedListenService::holdOpen(stream);
    });

    Firestore firestore(QStringLiteral("p1"), settings());
    int tokens = 0;
    // Counts its calls, so the number in the header tells which call a connection's token came
    // from.
    firestore.setIdTokenProvider([&tokens]() -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("token-%1").arg(++tokens);
    });
    auto query = listen(firestore);
    QVERIFY(waitUntil([&] { return m_values.size() == 2; }, 15000));
    QCOMPARE(ids(m_values[0]), (QStringList{"a"}));
    // The second stream sends only b. That a is still listed shows that the client kept its
    // documents over the drop and merged the change into them.
    QCOMPARE(ids(m_values[1]), (QStringList{"a", "b"}));
    QVERIFY(m_errors.isEmpty());

    const auto connections = m_service->connections();
    QCOMPARE(connections.size(), std::size_t(2));
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const Connection &c = connections[i];
        QCOMPARE(c.header("google-cloud-resource-prefix"), std::string("projects/p1/databases/(default)"));
        QCOMPARE(c.header("x-goog-request-params"), std::string("database=projects/p1/databases/(default)"));
        QCOMPARE(c.header("authorization"), "Bearer token-" + std::to_string(i + 1));  // fetched per connection
        QCOMPARE(c.request.database(), std::string("projects/p1/databases/(default)"));
        const v1::Target &t = c.request.add_target();
        QCOMPARE(t.target_id(), 2);
        QCOMPARE(t.query().parent(), std::string("projects/p1/databases/(default)/documents"));
        QCOMPARE(t.query().structured_query().from(0).collection_id(), std::string("sets"));
        QVERIFY(!t.query().structured_query().has_where());
    }
    // The first connection has nothing to resume from; the second carries "r1", the last token
    // before the drop.
    QVERIFY(connections[0].request.add_target().resume_token().empty());
    QCOMPARE(connections[1].request.add_target().resume_token(), std::string("r1"));
}

void ListenProtocolTest::existenceFilterMismatchListensAfresh()
{
    m_service->add([](Stream *stream) {
        v1::ListenResponse filter;
        filter.mutable_filter()->set_target_id(2);
        filter.mutable_filter()->set_count(1);  // we hold two: one removal never reached us
        // The filter comes after the snapshot, so the client already holds a and b as current and
        // can compare 2 with the count of 1.
        send(stream, {target(v1::TargetChange::ADD), change("p2", "a", {{"n", 1}}), change("p2", "b", {{"n", 2}}),
                      target(v1::TargetChange::CURRENT), global("r1"), filter});
        // The server does not end this stream: it is the client that has to leave it and connect
        // again.
        return ScriptedListenService::holdOpen(stream);
    });
    m_service->add([](Stream *stream) {
        send(stream, {target(v1::TargetChange::ADD), change("p2", "a", {{"n", 1}}), target(v1::TargetChange::CURRENT),
                      global("r5")});
        return ScriptedListenService::holdOpen(stream);
    });

    Firestore firestore(QStringLiteral("p2"), settings());
    auto query = listen(firestore);
    QVERIFY(waitUntil([&] { return m_values.size() == 2; }, 15000));
    QCOMPARE(ids(m_values[0]), (QStringList{"a", "b"}));
    // b disappears without a removal being sent, which works only if the old documents are dropped
    // along with the old token.
    QCOMPARE(ids(m_values[1]), (QStringList{"a"}));
    const auto connections = m_service->connections();
    QCOMPARE(connections.size(), std::size_t(2));
    QVERIFY(connections[1].request.add_target().resume_token().empty());  // from scratch
    QVERIFY(connections[0].header("authorization") == "<none>");          // no provider, no header
}

void ListenProtocolTest::unauthenticatedRetriesOnceWithAFreshToken()
{
    const auto refuse = [](Stream *) { return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired"); };
    m_service->add(refuse);
    m_service->add([](Stream *stream) {
        // No document comes between ADD and CURRENT. An empty result is still a value, so
        // valueChanged fires once with an empty list.
        send(stream, {target(v1::TargetChange::ADD), target(v1::TargetChange::CURRENT), global("r1")});
        return ScriptedListenService::holdOpen(stream);
    });

    Firestore firestore(QStringLiteral("p3"), settings());
    int tokens = 0;
    firestore.setIdTokenProvider([&tokens]() -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("token-%1").arg(++tokens);
    });
    {
        // The block ends this query, and its stream with it, before more scripts are queued; the
        // next two are then left for the second query.
        auto query = listen(firestore);
        QVERIFY(waitUntil([&] { return m_values.size() == 1; }, 15000));
        QVERIFY(m_values[0].isEmpty());
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(m_service->connections().size(), std::size_t(2));
        // Connection 0 was refused with token-1, so the retry asked the provider again instead of
        // sending the same token.
        QCOMPARE(m_service->connections()[1].header("authorization"), std::string("Bearer token-2"));
    }

    // Refused again with the fresh token: the query ends.
    m_service->add(refuse);
    m_service->add(refuse);
    // A new query has its own single retry: it is refused on connections three and four, and then
    // ends.
    auto query = listen(firestore);
    QVERIFY(waitUntil([&] { return !m_errors.isEmpty(); }, 15000));
    QCOMPARE(m_errors[0], QStringLiteral("[cloud_firestore/unauthenticated] token expired"));
    QVERIFY(!query->isActive());
    // Two connections for the first query and two for this one; a fifth would mean a second retry.
    QCOMPARE(m_service->connections().size(), std::size_t(4));
}

// No token now (the renewal got no answer): the query neither listens without one (which the
// rules would refuse for good) nor ends; it is offline and asks again after its back-off.
void ListenProtocolTest::aTokenThatCannotBeRenewedIsWaitedFor()
{
    m_service->add([](Stream *stream) {
        send(stream, {target(v1::TargetChange::ADD), target(v1::TargetChange::CURRENT), global("r1")});
        return ScriptedListenService::holdOpen(stream);
    });
    Firestore firestore(QStringLiteral("p4"), settings());
    int asked = 0;
    firestore.setIdTokenProvider([&asked]() -> QCoro::Task<std::optional<QString>> {
        // The first two calls fail and the third gives "token-3". The exception reaches the client
        // when it awaits the task.
        if (++asked < 3)
            throw std::runtime_error("[firebase/network-request-failed] no answer");
        co_return QStringLiteral("token-%1").arg(asked);
    });
    auto query = listen(firestore);
    QVERIFY(query->isOffline());  // the first token was asked for (and missing) at once
    QList<bool> offline;
    // Connected after the query went offline, so the list starts with the next change. The second
    // failure leaves the query offline and adds nothing; only the return online is recorded, as
    // one false.
    connect(query.get(), &FirestoreQuery::offlineChanged, this, [&](bool o) { offline.append(o); });
    QVERIFY(waitUntil([&] { return m_values.size() == 1; }, 15000));
    QCOMPARE(asked, 3);
    QCOMPARE(m_service->connections().size(), std::size_t(1));  // never without a token
    QCOMPARE(m_service->connections()[0].header("authorization"), std::string("Bearer token-3"));
    QCOMPARE(offline, QList<bool>{false});
    QVERIFY(!query->isOffline());
    QVERIFY(m_errors.isEmpty());
}

void ListenProtocolTest::permanentErrorsEndTheQuery_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // The code travels as an int and is cast back in the script. The text shows how an error is
    // reported: the status name in lower case with hyphens, then the server's message.
    QTest::newRow("invalid argument") << int(grpc::StatusCode::INVALID_ARGUMENT)
                                      << QStringLiteral("[cloud_firestore/invalid-argument] bad query");
    QTest::newRow("permission denied") << int(grpc::StatusCode::PERMISSION_DENIED)
                                       << QStringLiteral("[cloud_firestore/permission-denied] bad query");
}

void ListenProtocolTest::permanentErrorsEndTheQuery()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // The code is captured by value because the script runs on a gRPC thread.
    m_service->add([code](Stream *) { return grpc::Status(grpc::StatusCode(code), "bad query"); });
    // A transient failure before it is retried; the permanent one is not.
    m_service->add([](Stream *) { return grpc::Status(grpc::StatusCode::UNAVAILABLE, "try later"); });
    Firestore firestore(QStringLiteral("p4"), settings());
    auto query = listen(firestore);
    QVERIFY(waitUntil([&] { return !m_errors.isEmpty(); }, 15000));
    // Exactly one error, and no value before it.
    QCOMPARE(m_errors, QStringList{text});
    QVERIFY(m_values.isEmpty());
    // A retry would come after at most 200 ms; one that never comes has no event: a short window.
    QTest::qWait(300);
    // Still one connection after the wait: the query did not try again, and the second script
    // stays in the queue.
    QCOMPARE(m_service->connections().size(), std::size_t(1));
}

QTEST_GUILESS_MAIN(ListenProtocolTest)
#include "tst_listen_protocol.moc"
