// The daemon configuration rewrite: key order, indentation, idempotence, and files left alone.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ipfs/kubo_config.h"

using namespace kolvex;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

class TestKuboConfig : public QObject {
    Q_OBJECT

private slots:
    void keepsOrderAndAddsKeysLast()
    {
        QTemporaryDir dir;
        const auto path = dir.filePath("config");
        writeAll(path, R"({"Identity": {"PeerID": "p", "PrivKey": "k"},
            "Swarm": {"AddrFilters": null, "ConnMgr": {"GracePeriod": "1m", "Extra": true}},
            "Addresses": {"Gateway": "/ip4/0.0.0.0/tcp/1", "Announce": [], "API": "z", "Swarm": "old"},
            "Zeta": 1.5, "Text": "ü\u00e9"})");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(applyConnectionLimits(path, kuboConfigValues()));
        const QByteArray expected = R"({
  "Identity": {
    "PeerID": "p",
    "PrivKey": "k"
  },
  "Swarm": {
    "AddrFilters": null,
    "ConnMgr": {
      "GracePeriod": "20s",
      "Extra": true,
      "Type": "basic",
      "HighWater": 50,
      "LowWater": 25
    }
  },
  "Addresses": {
    "Gateway": "/ip4/127.0.0.1/tcp/8080",
    "Announce": [],
    "API": "/ip4/127.0.0.1/tcp/5001",
    "Swarm": [
      "/ip4/0.0.0.0/tcp/4001",
      "/ip6/::/tcp/4001"
    ]
  },
  "Zeta": 1.5,
  "Text": "üé"
})";
        QCOMPARE(QString::fromUtf8(readAll(path)), QString::fromUtf8(expected));
        // The private key stays private.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());

        QVERIFY(applyConnectionLimits(path, kuboConfigValues()));
        QCOMPARE(readAll(path), expected);
    }

    void createsMissingObjects()
    {
        QTemporaryDir dir;
        const auto path = dir.filePath("config");
        writeAll(path, R"({"Identity":{}})");
        QVERIFY(applyConnectionLimits(path, kuboConfigValues(5101, 8180, 4101)));
        const QByteArray expected = R"({
  "Identity": {},
  "Swarm": {
    "ConnMgr": {
      "Type": "basic",
      "HighWater": 50,
      "LowWater": 25,
      "GracePeriod": "20s"
    }
  },
  "Addresses": {
    "Swarm": [
      "/ip4/0.0.0.0/tcp/4101",
      "/ip6/::/tcp/4101"
    ],
    "API": "/ip4/127.0.0.1/tcp/5101",
    "Gateway": "/ip4/127.0.0.1/tcp/8180"
  }
})";
        QCOMPARE(readAll(path), expected);
    }

    void leavesUnusableFilesUnchanged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("Swarm = basic\n");
        QTest::newRow("truncated") << QByteArray("{\"Swarm\": {\"ConnMgr\": {");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array") << QByteArray("[{\"Swarm\": {}}]");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("Swarm not an object") << QByteArray("{\"Swarm\": [1, 2],\n \"Addresses\": {}}");
        QTest::newRow("ConnMgr not an object") << QByteArray("{\"Swarm\": {\"ConnMgr\": \"basic\"}}");
        QTest::newRow("Addresses not an object") << QByteArray("{\"Addresses\": null}");
    }

    void leavesUnusableFilesUnchanged()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const auto path = dir.filePath("config");
        writeAll(path, content);
        QVERIFY(!applyConnectionLimits(path, kuboConfigValues()));
        QCOMPARE(readAll(path), content);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config"});
    }

    void missingFileIsNotCreated()
    {
        QTemporaryDir dir;
        QVERIFY(!applyConnectionLimits(dir.filePath("config"), kuboConfigValues()));
        QVERIFY(!QFile::exists(dir.filePath("config")));
    }

    void exposedControlAddresses_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("exposed");  // "key address"
        QTest::newRow("loopback only, swarm public")
            << QByteArray(R"({"Addresses": {"API": "/ip4/127.0.0.1/tcp/5001", "Gateway": "/ip6/::1/tcp/8080",
                              "Swarm": ["/ip4/0.0.0.0/tcp/4001", "/ip6/::/tcp/4001"]}})")
            << QStringList();
        QTest::newRow("API on 0.0.0.0")
            << QByteArray(R"({"Addresses": {"API": "/ip4/0.0.0.0/tcp/5001", "Gateway": "/ip4/127.0.0.1/tcp/8080"}})")
            << QStringList{"Addresses.API /ip4/0.0.0.0/tcp/5001"};
        QTest::newRow("one of several API addresses on the LAN")
            << QByteArray(R"({"Addresses": {"API": ["/ip4/127.0.0.1/tcp/5001", "/ip4/10.1.2.3/tcp/5001"]}})")
            << QStringList{"Addresses.API /ip4/10.1.2.3/tcp/5001"};
        QTest::newRow("gateway on a name and RPC on ::")
            << QByteArray(R"({"Addresses": {"Gateway": "/dns4/example.com/tcp/80", "RPC": "/ip6/::/tcp/5003"}})")
            << QStringList{"Addresses.RPC /ip6/::/tcp/5003", "Addresses.Gateway /dns4/example.com/tcp/80"};
        QTest::newRow("listeners switched off") << QByteArray(R"({"Addresses": {"API": [], "Gateway": "", "RPC": null}})")
                                                << QStringList();
        QTest::newRow("a value that is no text") << QByteArray(R"({"Addresses": {"API": 5001}})")
                                                 << QStringList{"Addresses.API 5001"};
        QTest::newRow("no Addresses") << QByteArray(R"({"Identity": {}})") << QStringList();
        QTest::newRow("not JSON") << QByteArray("{") << QStringList();
    }

    void exposedControlAddresses()
    {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, exposed);
        QStringList found;
        for (const auto &e : kolvex::exposedControlAddresses(config))
            found.append(e.key + u' ' + e.address);
        QCOMPARE(found, exposed);
    }
};

QTEST_GUILESS_MAIN(TestKuboConfig)
#include "tst_kubo_config.moc"
