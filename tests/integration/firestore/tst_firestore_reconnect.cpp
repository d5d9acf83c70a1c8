// A live query whose emulator goes away and comes back on the same port.
#include <QTcpServer>
#include <QtTest>

#include "collection/collection_service.h"
#include "emulator_support.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/firestore_query.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using nlohmann::ordered_json;

class FirestoreReconnectTest : public QObject {
    Q_OBJECT

private slots:
    void reconnectsAfterEmulatorRestart();
};

void FirestoreReconnectTest::reconnectsAfterEmulatorRestart()
{
    PrivateEmulator emulator;
    QVERIFY2(emulator.start(), qPrintable(emulator.log()));
    const QString project = uniqueProjectId(QStringLiteral("restart"));
    {
        EmulatorAdmin admin(emulator.host());
        admin.setDocument(project, QStringLiteral("sets/before"), {{"title", "Before"}});
    }

    FirestoreSettings settings;
    settings.host = emulator.host();
    settings.ssl = false;
    settings.maxChannelReconnectBackoffMs = 500;
    Firestore firestore(project, settings);
    ListenOptions options;
    options.initialBackoffMs = 200;
    options.maxBackoffMs = 1000;
    SetsStream stream(firestore.listen(QuerySpec{QStringLiteral("sets"), std::nullopt}, options));
    QList<QList<SetDocument>> values;
    QStringList errors;
    connect(&stream, &SetsStream::valueChanged, this, [&](const QList<SetDocument> &v) { values.append(v); });
    connect(&stream, &SetsStream::errorOccurred, this, [&](const QString &e) { errors.append(e); });
    QVERIFY(waitUntil([&] { return values.size() == 1; }, 20000));
    QCOMPARE(values[0].size(), 1);
    QCOMPARE(values[0][0].id, QStringLiteral("before"));

    const quint16 port = emulator.port();
    emulator.stop();
    {
        // The stream notices and comes back to the same port: a listener of ours there sees it,
        // and closing it refuses the stream once more before the emulator returns.
        QTcpServer stand;
        QVERIFY(waitUntil([&] { return stand.listen(QHostAddress::LocalHost, port); }, 10000));
        QVERIFY2(waitUntil([&] { return stand.hasPendingConnections(); }, 20000), "the stream did not retry");
    }
    QVERIFY2(emulator.start(port), qPrintable(emulator.log()));
    // The new emulator starts empty: the current list is what is written now.
    {
        EmulatorAdmin admin(emulator.host());
        admin.setDocument(project, QStringLiteral("sets/after1"), {{"title", "After 1"}});
        admin.setDocument(project, QStringLiteral("sets/after2"), {{"title", "After 2"}});
    }
    QVERIFY(waitUntil(
        [&] {
            return !values.isEmpty() && values.last().size() == 2 && values.last()[0].id == QLatin1String("after1")
                && values.last()[1].id == QLatin1String("after2");
        },
        30000));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY(stream.latest().has_value());
    QCOMPARE(stream.latest()->size(), 2);
}

QTEST_GUILESS_MAIN(FirestoreReconnectTest)
#include "tst_firestore_reconnect.moc"
