// Live queries against the Cloud Firestore emulator of the ctest fixture.
#include <QtTest>

#include "collection/collection_service.h"
#include "emulator_support.h"
#include "firebase/firebase_app.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/firestore_query.h"
#include "firebase/firestore/firestore_value.h"
#include "firebase/firestore/network_return.h"
#include "support/tcp_proxy.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using nlohmann::ordered_json;

// QtTest passes data columns through the meta-type system, so the JSON type has to be known there
// for addColumn and QFETCH in the malformed-document test. The macro specialises a Qt template and
// so stands outside the namespaces.
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

// Keeps every emission as its own entry, so a test can ask how many values came as well as what
// they held. The lambdas capture this and the connections belong to the stream, not the recorder:
// it must stay at one address and be there whenever the stream can still emit. It sees what is
// emitted after it is made, so the tests create it before they let the event loop run.
template <typename Stream, typename T>
struct Recorder {
    QList<QList<T>> values;
    QStringList errors;
    explicit Recorder(Stream *stream)
    {
        QObject::connect(stream, &Stream::valueChanged, stream, [this](const QList<T> &v) { values.append(v); });
        QObject::connect(stream, &Stream::errorOccurred, stream, [this](const QString &e) { errors.append(e); });
    }
};

QStringList ids(const QList<SetDocument> &sets)
{
    QStringList list;
    for (const auto &set : sets)
        list.append(set.id);
    return list;
}

QStringList itemIds(const QList<OwnedPrint> &prints)
{
    QStringList list;
    for (const auto &print : prints)
        list.append(print.itemId);
    return list;
}

ordered_json setData(const std::string &title)
{
    return ordered_json{{"title", title}, {"items", ordered_json::array({{{"itemId", "i1"}, {"title", "Item"}}})}};
}

// An unsigned ID token as the Auth emulator issues them; the Firestore emulator reads it unchecked.
QString unsignedIdToken(const QString &projectId, const QString &uid)
{
    // A JWT uses the URL alphabet of base64 without padding; plain base64 could put '+', '/' or
    // '=' into the token.
    const auto encode = [](const QByteArray &text) {
        return text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    ordered_json payload{{"iss", "https://securetoken.google.com/" + projectId.toStdString()},
                         {"aud", projectId.toStdString()},
                         {"auth_time", now},
                         {"user_id", uid.toStdString()},
                         {"sub", uid.toStdString()},
                         {"iat", now},
                         {"exp", now + 3600},
                         {"firebase", {{"identities", ordered_json::object()}, {"sign_in_provider", "custom"}}}};
    // Three parts joined by dots: header, payload and signature. With alg none the signature is
    // empty, but its dot stays, as the token would otherwise have two parts.
    return QString::fromLatin1(encode(R"({"alg":"none","typ":"JWT"})") + '.'
                               + encode(QByteArray::fromStdString(payload.dump())) + '.');
}

}  // namespace

// initTestCase runs once before the tests and sets up the shared admin and the emulator address.
// Every test takes fresh projects from newProject, so documents of one cannot show up in another.
// Values arrive through the event loop, so the tests wait with waitUntil for what they expect.
class FirestoreListenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void setsFollowWritesAndDeletes();
    void printsOfOneOwnerOnly();
    void twoProjectsAtOnce();
    void emptyProjectGivesEmptyList();
    void aMalformedDocumentIsSkipped_data();
    void aMalformedDocumentIsSkipped();
    void valueKindsBecomeTheValueTree();
    void refusedQueryEndsWithError();
    void idTokenIsSentWhenProvided();
    void destroyingQueriesDoesNotWait();
    void theNetworkReturningEndsTheBackoff();

private:
    // The ID is unique and the project is cleared all the same, so a test starts without documents
    // even if the emulator has seen that ID before. It needs m_admin, so it cannot be used before
    // initTestCase has passed.
    QString newProject(const QString &prefix)
    {
        const QString id = uniqueProjectId(prefix);
        m_admin->clearProject(id);
        return id;
    }

    QString m_host;
    // Held as a member so that the variable outlasts initTestCase: tests that build Firestore from
    // a project ID alone rely on it to reach the emulator.
    std::unique_ptr<ScopedEnv> m_env;
    std::unique_ptr<EmulatorAdmin> m_admin;
};

void FirestoreListenTest::initTestCase()
{
    // When a QVERIFY fails here, QtTest runs none of the tests, so they need no check of their own
    // for a missing emulator or a null m_admin.
    m_host = sharedEmulatorHost();
    QVERIFY2(!m_host.isEmpty(), "the Firestore emulator fixture is not running");
    m_env = std::make_unique<ScopedEnv>("FIRESTORE_EMULATOR_HOST", m_host.toUtf8());
    m_admin = std::make_unique<EmulatorAdmin>(m_host);
}

void FirestoreListenTest::setsFollowWritesAndDeletes()
{
    const QString project = newProject(QStringLiteral("sets"));
    // Written b first and a second, so the name order checked below cannot come from the order of
    // writing. Document a has no title and no items, to show what stands in for a missing title.
    m_admin->setDocument(project, QStringLiteral("sets/b"), setData("Bravo"));
    m_admin->setDocument(project, QStringLiteral("sets/a"), ordered_json{{"imageUrl", "https://cdn/a.png"}});

    Firestore firestore(project);
    CollectionService service(project, &firestore);
    auto stream = service.setsStream();
    Recorder<SetsStream, SetDocument> rec(stream.get());

    QVERIFY(waitUntil([&] { return rec.values.size() == 1; }, 20000));
    QCOMPARE(ids(rec.values[0]), (QStringList{"a", "b"}));  // name order
    QCOMPARE(rec.values[0][0].title, QStringLiteral("a"));   // no title: the id
    QCOMPARE(rec.values[0][1].title, QStringLiteral("Bravo"));
    QCOMPARE(rec.values[0][1].items.size(), 1);

    // The same content written again is no change; the next real change is the next value.
    m_admin->setDocument(project, QStringLiteral("sets/b"), setData("Bravo"));
    // If the repeated write of b had counted as a change, the second value would still be a and b,
    // and the comparison below would fail. That makes a wait for silence unnecessary.
    m_admin->setDocument(project, QStringLiteral("sets/c"), setData("Charlie"));
    QVERIFY(waitUntil([&] { return rec.values.size() >= 2; }, 20000));
    QCOMPARE(ids(rec.values[1]), (QStringList{"a", "b", "c"}));

    m_admin->setDocument(project, QStringLiteral("sets/a"), setData("Alpha"));
    QVERIFY(waitUntil([&] { return rec.values.size() >= 3; }, 20000));
    QCOMPARE(rec.values[2][0].title, QStringLiteral("Alpha"));

    m_admin->deleteDocument(project, QStringLiteral("sets/b"));
    QVERIFY(waitUntil([&] { return rec.values.size() >= 4; }, 20000));
    QCOMPARE(ids(rec.values[3]), (QStringList{"a", "c"}));

    // Four values for the whole run: the first list, c added, a changed, b deleted. An extra
    // emission at an earlier step would show here.
    QCOMPARE(rec.values.size(), 4);
    QVERIFY(rec.errors.isEmpty());
    QCOMPARE(*stream->latest(), rec.values.last());
}

void FirestoreListenTest::printsOfOneOwnerOnly()
{
    const QString project = newProject(QStringLiteral("prints"));
    m_admin->setDocument(project, QStringLiteral("prints/p1"), {{"ownerId", "u1"}, {"itemId", "i1"}, {"variantId", "v1"}});
    m_admin->setDocument(project, QStringLiteral("prints/p2"), {{"ownerId", "u2"}, {"itemId", "i2"}, {"variantId", "v1"}});
    m_admin->setDocument(project, QStringLiteral("prints/p3"), {{"ownerId", "u1"}});

    Firestore firestore(project);
    CollectionService service(project, &firestore);
    auto stream = service.userPrintsStream(QStringLiteral("u1"));
    Recorder<PrintsStream, OwnedPrint> rec(stream.get());

    QVERIFY(waitUntil([&] { return rec.values.size() == 1; }, 20000));
    QCOMPARE(itemIds(rec.values[0]), (QStringList{"i1", ""}));
    QCOMPARE(rec.values[0][1], (OwnedPrint{QString(), QString()}));  // no keys: two empty texts

    // Another owner's print gives no value: the next value is the one of the matching write.
    m_admin->setDocument(project, QStringLiteral("prints/p4"), {{"ownerId", "u2"}, {"itemId", "i4"}});
    // p2 moves from one foreign owner to another, a change outside the query on both sides. If p4
    // or p2 gave a value, it would be the second one and would lack i5.
    m_admin->setDocument(project, QStringLiteral("prints/p2"), {{"ownerId", "u3"}, {"itemId", "i2"}});
    m_admin->setDocument(project, QStringLiteral("prints/p5"), {{"ownerId", "u1"}, {"itemId", "i5"}});
    QVERIFY(waitUntil([&] { return rec.values.size() >= 2; }, 20000));
    QCOMPARE(itemIds(rec.values[1]), (QStringList{"i1", "", "i5"}));

    // A print that stops matching leaves the list.
    m_admin->setDocument(project, QStringLiteral("prints/p1"), {{"ownerId", "u2"}, {"itemId", "i1"}});
    QVERIFY(waitUntil([&] { return rec.values.size() >= 3; }, 20000));
    QCOMPARE(itemIds(rec.values[2]), (QStringList{"", "i5"}));
    QCOMPARE(rec.values.size(), 3);
    QVERIFY(rec.errors.isEmpty());
}

void FirestoreListenTest::twoProjectsAtOnce()
{
    const QString first = newProject(QStringLiteral("one"));
    const QString second = newProject(QStringLiteral("two"));
    m_admin->setDocument(first, QStringLiteral("sets/x1"), setData("First"));
    m_admin->setDocument(second, QStringLiteral("sets/y1"), setData("Second"));
    m_admin->setDocument(second, QStringLiteral("sets/y2"), setData("Second 2"));

    // The apps are shared by the whole process, so they are reset before the first one takes the
    // default name, and again at the end for the tests that follow.
    FirebaseApp::resetAllForTesting();
    FirebaseOptions options1;
    options1.projectId = first;
    FirebaseOptions options2;
    options2.projectId = second;
    FirebaseApp *app1 = FirebaseApp::initializeApp(options1);
    FirebaseApp *app2 = FirebaseApp::initializeApp(options2, QStringLiteral("second"));
    QCOMPARE(Firestore::instanceFor(app1), Firestore::instanceFor(app1));  // one per app
    QVERIFY(Firestore::instanceFor(app1) != Firestore::instanceFor(app2));
    QCOMPARE(Firestore::instanceFor(app1)->projectId(), first);
    QCOMPARE(Firestore::instanceFor(app2)->projectId(), second);

    CollectionService service1(first, Firestore::instanceFor(app1));
    CollectionService service2(second, Firestore::instanceFor(app2));
    auto stream1 = service1.setsStream();
    auto stream2 = service2.setsStream();
    Recorder<SetsStream, SetDocument> rec1(stream1.get());
    Recorder<SetsStream, SetDocument> rec2(stream2.get());
    QVERIFY(waitUntil([&] { return rec1.values.size() == 1 && rec2.values.size() == 1; }, 20000));
    QCOMPARE(ids(rec1.values[0]), (QStringList{"x1"}));
    QCOMPARE(ids(rec2.values[0]), (QStringList{"y1", "y2"}));

    // A write to one project reaches only that project's stream.
    m_admin->setDocument(second, QStringLiteral("sets/y3"), setData("Second 3"));
    m_admin->setDocument(first, QStringLiteral("sets/x2"), setData("First 2"));
    QVERIFY(waitUntil([&] { return rec1.values.size() >= 2 && rec2.values.size() >= 2; }, 20000));
    QCOMPARE(ids(rec1.values[1]), (QStringList{"x1", "x2"}));
    QCOMPARE(ids(rec2.values[1]), (QStringList{"y1", "y2", "y3"}));
    // The exact counts show that each stream had one value for its first list and one for the
    // single later write to its own project.
    QCOMPARE(rec1.values.size(), 2);
    QCOMPARE(rec2.values.size(), 2);
    FirebaseApp::resetAllForTesting();
}

void FirestoreListenTest::emptyProjectGivesEmptyList()
{
    const QString project = newProject(QStringLiteral("empty"));
    Firestore firestore(project);
    CollectionService service(project, &firestore);
    auto sets = service.setsStream();
    auto prints = service.userPrintsStream(QStringLiteral("nobody"));
    Recorder<SetsStream, SetDocument> setsRec(sets.get());
    Recorder<PrintsStream, OwnedPrint> printsRec(prints.get());
    // A query without results still has to give a value, an empty list. Without it a reader could
    // not tell "no documents" from "not loaded yet", which is the difference latest() shows by
    // having a value.
    QVERIFY(waitUntil([&] { return setsRec.values.size() == 1 && printsRec.values.size() == 1; }, 20000));
    QVERIFY(setsRec.values[0].isEmpty());
    QVERIFY(printsRec.values[0].isEmpty());
    QVERIFY(sets->latest().has_value());
}

void FirestoreListenTest::aMalformedDocumentIsSkipped_data()
{
    namespace v1 = google::firestore::v1;
    // The first column is the content written for set s2. The second is a part of the message
    // expected about it, the key and mostly the kind found there; the prefix with the set's ID is
    // checked by the test itself.
    QTest::addColumn<ordered_json>("bad");
    QTest::addColumn<QString>("where");
    QTest::newRow("text in items") << ordered_json{{"title", "Bad"}, {"items", {"text"}}} << "\"items\"[0]";
    // Written as real Firestore timestamps, references, bytes and geo points.
    v1::Value ts;
    ts.mutable_timestamp_value()->set_seconds(1714564800);
    QTest::newRow("timestamp as title") << ordered_json{{"title", firestoreValueToJson(ts)}}
                                        << "\"title\" is a timestamp, expected text";
    v1::Value ref;
    ref.set_reference_value("projects/p/databases/(default)/documents/sets/s1");
    // The nested braces give a list holding one map, so the bad value sits one level down and the
    // message has to name the key inside the item.
    QTest::newRow("reference as item id") << ordered_json{{"items", {{{"itemId", firestoreValueToJson(ref)}}}}}
                                          << "\"itemId\" is a reference, expected text";
    v1::Value bytes;
    bytes.set_bytes_value("bafy");
    QTest::newRow("bytes as imageCid") << ordered_json{{"imageCid", firestoreValueToJson(bytes)}}
                                       << "\"imageCid\" is bytes, expected text";
    v1::Value geo;
    geo.mutable_geo_point_value()->set_latitude(1.5);
    geo.mutable_geo_point_value()->set_longitude(-2.5);
    QTest::newRow("geo point as contentBack") << ordered_json{{"items", {{{"contentBack", firestoreValueToJson(geo)}}}}}
                                              << "\"contentBack\" is a geo point, expected a map";
}

// A document with a value of the wrong type is left out and said once; the others keep
// updating around it, and once fixed it is back.
void FirestoreListenTest::aMalformedDocumentIsSkipped()
{
    QFETCH(ordered_json, bad);
    QFETCH(QString, where);
    const QString project = newProject(QStringLiteral("types"));
    m_admin->setDocument(project, QStringLiteral("sets/s1"), setData("Good"));
    Firestore firestore(project);
    CollectionService service(project, &firestore);
    auto stream = service.setsStream();
    Recorder<SetsStream, SetDocument> rec(stream.get());
    // Each emission is the complete list of messages at that moment, not an addition: one entry
    // after the bad write, an empty list once the document is fixed.
    QList<QStringList> skipped;
    connect(stream.get(), &SetsStream::skippedChanged, this, [&](const QStringList &m) { skipped.append(m); });
    QVERIFY(waitUntil([&] { return rec.values.size() == 1; }, 20000));

    m_admin->setDocument(project, QStringLiteral("sets/s2"), bad);
    // Waits on skipped and not on values, since the list of sets stays at s1 and need not be sent
    // again.
    QVERIFY(waitUntil([&] { return skipped.size() == 1; }, 20000));
    QCOMPARE(skipped[0].size(), 1);
    QVERIFY2(skipped[0][0].startsWith(QStringLiteral("set s2: ")) && skipped[0][0].contains(where),
             qPrintable(skipped[0][0]));
    QCOMPARE(ids(rec.values.last()), QStringList{"s1"});

    // Later changes still arrive; the bad document, still there, is not reported again.
    m_admin->setDocument(project, QStringLiteral("sets/s3"), setData("Third"));
    QVERIFY(waitUntil([&] { return ids(rec.values.last()) == QStringList({"s1", "s3"}); }, 20000));
    QCOMPARE(skipped.size(), 1);
    QCOMPARE(stream->skipped(), skipped[0]);

    m_admin->setDocument(project, QStringLiteral("sets/s2"), setData("Fixed"));
    QVERIFY(waitUntil([&] { return ids(rec.values.last()) == QStringList({"s1", "s2", "s3"}); }, 20000));
    QCOMPARE(rec.values.last()[1].title, QStringLiteral("Fixed"));
    // Nothing waits for skippedChanged here, so it has to have come by the time the corrected list
    // has: the second emission, empty.
    QCOMPARE(skipped.size(), 2);
    QVERIFY(skipped[1].isEmpty());
    QVERIFY(rec.errors.isEmpty());
}

void FirestoreListenTest::valueKindsBecomeTheValueTree()
{
    const QString project = newProject(QStringLiteral("kinds"));
    // Written as raw Firestore values to cover the kinds a JSON tree doesn't have.
    {
        namespace v1 = google::firestore::v1;
        v1::Document document;
        // The integer is 2^53 + 1, the smallest positive whole number a double cannot hold. The
        // kinds JSON has are written first; add then appends the others to the same document,
        // without looking for an existing key.
        setFirestoreFields(&document, ordered_json{{"int", 9007199254740993LL},
                                                   {"double", 1.5},
                                                   {"null", nullptr},
                                                   {"bool", true},
                                                   {"nested", {{"z", 1}, {"a", {1, "two", nullptr}}}}});
        auto add = [&](const std::string &key, const v1::Value &value) {
            auto *entry = document.add_fields();
            entry->set_key(key);
            *entry->mutable_value() = value;
        };
        v1::Value ts;
        ts.mutable_timestamp_value()->set_seconds(1714564800);
        ts.mutable_timestamp_value()->set_nanos(123000000);
        add("ts", ts);
        v1::Value bytes;
        bytes.set_bytes_value(std::string("\x00\x01\xff", 3));
        add("bytes", bytes);
        v1::Value geo;
        geo.mutable_geo_point_value()->set_latitude(48.8566);
        geo.mutable_geo_point_value()->set_longitude(-2.5);
        add("geo", geo);
        v1::Value ref;
        ref.set_reference_value("projects/" + project.toStdString() + "/databases/(default)/documents/sets/a");
        add("ref", ref);
        m_admin->setRawDocument(project, QStringLiteral("things/t1"), document);
    }

    Firestore firestore(project);
    // Listens without CollectionService, whose streams turn documents into sets or prints: the raw
    // value tree is what counts here. With nullopt there is no equality filter, so the query
    // covers the whole collection.
    auto query = firestore.listen(QuerySpec{QStringLiteral("things"), std::nullopt});
    QList<QuerySnapshot> values;
    connect(query.get(), &FirestoreQuery::valueChanged, this, [&](const QuerySnapshot &s) { values.append(s); });
    QVERIFY(waitUntil([&] { return values.size() == 1; }, 20000));
    QCOMPARE(values[0].size(), 1);
    const DocumentSnapshot &doc = values[0][0];
    QCOMPARE(doc.id, QStringLiteral("t1"));
    QCOMPARE(doc.path, firestore.databaseName() + QStringLiteral("/documents/things/t1"));
    const ordered_json &data = doc.data();
    // The type is checked before the value: get would convert a double without complaint, and the
    // integer could come back rounded to end in 992.
    QVERIFY(data["int"].is_number_integer());
    QCOMPARE(data["int"].get<std::int64_t>(), 9007199254740993LL);
    QVERIFY(data["double"].is_number_float());
    QVERIFY(data["null"].is_null());
    QCOMPARE(data["bool"], ordered_json(true));
    QCOMPARE(data["nested"]["a"], ordered_json({1, "two", nullptr}));
    // The kinds without a JSON type of their own stay themselves, never text.
    QVERIFY(data["ts"] == firestoreTagged(FirestoreKind::timestamp, "2024-05-01T12:00:00.123Z"));
    QVERIFY(data["bytes"] == firestoreBytes(std::string("\x00\x01\xff", 3)));
    QVERIFY(data["geo"] == firestoreTagged(FirestoreKind::geoPoint, "48.8566,-2.5"));
    QVERIFY(data["ref"]
            == firestoreTagged(FirestoreKind::reference,
                               "projects/" + project.toStdString() + "/databases/(default)/documents/sets/a"));
}

void FirestoreListenTest::refusedQueryEndsWithError()
{
    const QString project = newProject(QStringLiteral("refused"));
    m_admin->setDocument(project, QStringLiteral("refused/r1"), {{"x", 1}});
    Firestore firestore(project);
    auto query = firestore.listen(QuerySpec{QStringLiteral("refused"), std::nullopt});
    QList<QuerySnapshot> values;
    QStringList errors;
    connect(query.get(), &FirestoreQuery::valueChanged, this, [&](const QuerySnapshot &s) { values.append(s); });
    connect(query.get(), &FirestoreQuery::errorOccurred, this, [&](const QString &e) { errors.append(e); });
    QVERIFY(waitUntil([&] { return !errors.isEmpty(); }, 20000));
    QVERIFY2(errors[0].startsWith(QStringLiteral("[cloud_firestore/permission-denied]")), qPrintable(errors[0]));
    QVERIFY(values.isEmpty());
    QVERIFY(!query->isActive());
    // Nothing follows the error, not even after a write. What does not come has no event to wait
    // on: a bounded window, as long as the emulator takes to signal a write to a live query.
    m_admin->setDocument(project, QStringLiteral("refused/r2"), {{"x", 2}});
    // qWait keeps the event loop running, so a late signal would be delivered and counted; a plain
    // sleep would hide it.
    QTest::qWait(1500);
    QCOMPARE(errors.size(), 1);
    QVERIFY(values.isEmpty());
}

void FirestoreListenTest::idTokenIsSentWhenProvided()
{
    // "owned" documents are readable only by their owner, per the fixture's rules.
    const QString project = newProject(QStringLiteral("owned"));
    m_admin->setDocument(project, QStringLiteral("owned/o1"), {{"ownerId", "alice"}, {"itemId", "i1"}});
    m_admin->setDocument(project, QStringLiteral("owned/o2"), {{"ownerId", "bob"}, {"itemId", "i2"}});

    Firestore firestore(project);
    int tokenCalls = 0;
    // The provider is a coroutine, so fetching a token may take time without blocking. The counter
    // shows that it was asked at all; how often is left open, as the check below accepts one call
    // or more.
    firestore.setIdTokenProvider([&]() -> QCoro::Task<std::optional<QString>> {
        ++tokenCalls;
        co_return unsignedIdToken(project, QStringLiteral("alice"));
    });
    // The filter is needed for the query to be allowed: Firestore rules do not filter, they refuse
    // a query that could return a document the user may not read. Without it the other owner's o2
    // would make the whole query fail.
    QuerySpec spec{QStringLiteral("owned"), QuerySpec::Equality{QStringLiteral("ownerId"), "alice"}};
    auto query = firestore.listen(spec);
    QList<QuerySnapshot> values;
    QStringList errors;
    connect(query.get(), &FirestoreQuery::valueChanged, this, [&](const QuerySnapshot &s) { values.append(s); });
    connect(query.get(), &FirestoreQuery::errorOccurred, this, [&](const QString &e) { errors.append(e); });
    // Ends on an error as well, so a refusal shows its message in the next line instead of running
    // out the 20 seconds.
    QVERIFY(waitUntil([&] { return !values.isEmpty() || !errors.isEmpty(); }, 20000));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(values[0].size(), 1);
    QCOMPARE(values[0][0].id, QStringLiteral("o1"));
    QVERIFY(tokenCalls >= 1);

    // Without a signed-in user the same query is refused.
    Firestore anonymous(project);
    // Same project and same spec, but no token provider: the missing sign-in is the one
    // difference, so the refusal comes from it.
    auto refused = anonymous.listen(spec);
    QStringList refusedErrors;
    connect(refused.get(), &FirestoreQuery::errorOccurred, this, [&](const QString &e) { refusedErrors.append(e); });
    QVERIFY(waitUntil([&] { return !refusedErrors.isEmpty(); }, 20000));
    QVERIFY2(refusedErrors[0].contains(QStringLiteral("permission-denied")), qPrintable(refusedErrors[0]));
}

void FirestoreListenTest::destroyingQueriesDoesNotWait()
{
    const QString project = newProject(QStringLiteral("cancel"));
    m_admin->setDocument(project, QStringLiteral("sets/s1"), setData("One"));
    Firestore firestore(project);
    CollectionService service(project, &firestore);

    // Gone before the stream even opened, and gone with a live stream: neither waits nor
    // delivers anything afterwards.
    int late = 0;
    // Each stream dies at the end of its round, before control is back in the event loop, so its
    // query is dropped while still being opened.
    for (int i = 0; i < 5; ++i) {
        auto stream = service.setsStream();
        connect(stream.get(), &SetsStream::valueChanged, this, [&] { ++late; });
    }
    auto live = service.setsStream();
    Recorder<SetsStream, SetDocument> rec(live.get());
    QVERIFY(waitUntil([&] { return rec.values.size() == 1; }, 20000));
    // The write comes between cancel and reset, so the cancelled stream is still alive, with its
    // recorder connected, when the change happens.
    live->cancel();
    m_admin->setDocument(project, QStringLiteral("sets/s2"), setData("Two"));
    live.reset();
    // A fresh stream sees the write, so the cancelled ones had their chance to misbehave.
    auto after = service.setsStream();
    Recorder<SetsStream, SetDocument> afterRec(after.get());
    QVERIFY(waitUntil([&] { return afterRec.values.size() == 1; }, 20000));
    QCOMPARE(ids(afterRec.values[0]), (QStringList{"s1", "s2"}));
    // Checked after the wait for the fresh stream, which ran the event loop: rec still holds the
    // one value from before the cancel, and the five short-lived streams gave none.
    QCOMPARE(rec.values.size(), 1);
    QCOMPARE(late, 0);
}

// A stream waiting out a long back-off reconnects at once when the system reports the network
// back, and resumes where it was (the server kept its data meanwhile).
void FirestoreListenTest::theNetworkReturningEndsTheBackoff()
{
    const QString project = newProject(QStringLiteral("netback"));
    m_admin->setDocument(project, QStringLiteral("sets/s1"), setData("One"));
    // The stream goes through the proxy, while m_admin talks to the emulator directly. So the test
    // can cut the stream's connection and still write.
    TcpProxy proxy(m_host);
    QVERIFY(proxy.listening());
    // Explicit settings send this Firestore to the proxy's address rather than the one in the
    // environment variable. TLS is off since the emulator speaks plain text.
    FirestoreSettings settings;
    settings.host = proxy.address();
    settings.ssl = false;
    Firestore firestore(project, settings);
    ListenOptions options;
    options.initialBackoffMs = 30000;  // 15 to 45 s: far beyond the waits below
    options.maxBackoffMs = 30000;
    SetsStream stream(firestore.listen(QuerySpec{QStringLiteral("sets"), std::nullopt}, options));
    Recorder<SetsStream, SetDocument> rec(&stream);
    QList<bool> offline;
    connect(&stream, &SetsStream::offlineChanged, this, [&](bool o) { offline.append(o); });
    QVERIFY(waitUntil([&] { return rec.values.size() == 1; }, 20000));

    proxy.cut();
    QVERIFY(waitUntil([&] { return offline == QList<bool>{true}; }, 20000));
    m_admin->setDocument(project, QStringLiteral("sets/s2"), setData("Two"));
    proxy.restore();
    // The order matters: the announcement makes the stream reconnect at once, so the proxy has to
    // be open by then. Otherwise the attempt would fail and the stream would go back to waiting.
    NetworkReturn::instance()->announce();
    // 10 seconds is less than the shortest back-off of 15, so s2 cannot owe its arrival to the
    // timer running out.
    QVERIFY(waitUntil([&] { return ids(rec.values.last()) == QStringList({"s1", "s2"}); }, 10000));
    QCOMPARE(offline, (QList<bool>{true, false}));
    QVERIFY(rec.errors.isEmpty());
}

QTEST_GUILESS_MAIN(FirestoreListenTest)
#include "tst_firestore_listen.moc"
