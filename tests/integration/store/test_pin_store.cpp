#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include "config/app_paths.h"
#include "store/database.h"
#include "store/pin_repository.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using json = nlohmann::ordered_json;

namespace {

// Direct access to a database file, bypassing the app's layer.
struct RawDb {
    sqlite3 *db = nullptr;
    explicit RawDb(const QString &path) { sqlite3_open(QFile::encodeName(path).constData(), &db); }
    ~RawDb() { sqlite3_close(db); }
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString message = QString::fromUtf8(err);
            sqlite3_free(err);
            QFAIL(qPrintable(message));
        }
    }
    QStringList column(const char *sql)
    {
        QStringList out;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto *t = sqlite3_column_text(s, 0);
            out << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(s);
        return out;
    }
};

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

Pin pendingPin(const QString &nftId, const QString &url, const QString &cid)
{
    Pin p;
    p.nftId = nftId;
    p.assetUrl = url;
    p.cid = cid;
    return p;
}

QString openError()
{
    try {
        wait(openAppDatabase());
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return {};
}

}  // namespace

class TestPinStore : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseHasSchemaAndVersion()
    {
        TempHome home;
        auto *db = wait(openAppDatabase());
        QCOMPARE(db->path(), home.file(".kolvex-ipfs/kolvex_ipfs.db"));
        // The same object on later calls, without touching the disk: a HOME that could not be
        // created any more does not matter now.
        ScopedEnv badHome("HOME", QByteArray("/proc/self/no-such-home"));
        QCOMPARE(wait(openAppDatabase()), db);
        closeAppDatabaseForTesting();

        RawDb raw(home.file(".kolvex-ipfs/kolvex_ipfs.db"));
        QCOMPARE(raw.column("SELECT name FROM pragma_table_info('pins') ORDER BY cid"),
                 QStringList({"nft_id", "asset_url", "cid", "pinned_at", "status", "error_message"}));
        QCOMPARE(raw.column("SELECT type FROM pragma_table_info('pins') ORDER BY cid"),
                 QStringList({"TEXT", "TEXT", "TEXT", "DATETIME", "TEXT", "TEXT"}));
        QCOMPARE(raw.column("SELECT \"notnull\" FROM pragma_table_info('pins') ORDER BY cid"),
                 QStringList({"1", "1", "1", "0", "1", "0"}));
        QCOMPARE(raw.column("SELECT pk FROM pragma_table_info('pins') ORDER BY cid"),
                 QStringList({"1", "2", "0", "0", "0", "0"}));
        QCOMPARE(raw.column("PRAGMA user_version"), QStringList({"2"}));
        QCOMPARE(raw.column("PRAGMA journal_mode"), QStringList({"wal"}));
    }

    void homeFallbacks_data()
    {
        QTest::addColumn<bool>("setHome");
        QTest::addColumn<bool>("setProfile");
        QTest::newRow("HOME wins over USERPROFILE") << true << true;
        QTest::newRow("USERPROFILE when HOME is unset") << false << true;
        QTest::newRow("working directory when both are unset") << false << false;
    }

    void homeFallbacks()
    {
        QFETCH(bool, setHome);
        QFETCH(bool, setProfile);
        TempHome scratch;
        const QString home = scratch.file("home"), profile = scratch.file("profile"), cwd = scratch.file("cwd");
        QDir().mkpath(cwd);
        const QString oldCwd = QDir::currentPath();
        QDir::setCurrent(cwd);
        {
            ScopedEnv h("HOME", setHome ? std::optional<QByteArray>(home.toUtf8()) : std::nullopt);
            ScopedEnv p("USERPROFILE", setProfile ? std::optional<QByteArray>(profile.toUtf8()) : std::nullopt);
            wait(openAppDatabase());
            closeAppDatabaseForTesting();
        }
        QDir::setCurrent(oldCwd);
        const QString expected = setHome ? home : setProfile ? profile : cwd;
        QVERIFY(QFile::exists(expected + "/.kolvex-ipfs/kolvex_ipfs.db"));
        for (const auto &other : {home, profile, cwd}) {
            if (other != expected)
                QVERIFY(!QFile::exists(other + "/.kolvex-ipfs"));
        }
    }

    void overlappingFirstOpens()
    {
        TempHome home;
        // Two first opens in flight at once (a refresh and an enqueue on a cold start).
        auto first = openAppDatabase();
        auto second = openAppDatabase();
        Database *a = wait(std::move(first));
        Database *b = wait(std::move(second));
        QCOMPARE(a, b);
        PinRepository repo;
        QCOMPARE(wait(repo.countByStatus(PinStatus::pending)), 0);
    }

    void versionOneFileIsMigrated()
    {
        TempHome home;
        QDir().mkpath(appDir());
        {
            RawDb raw(databasePath());
            raw.exec("CREATE TABLE pins (nft_id TEXT NOT NULL, asset_url TEXT NOT NULL, cid TEXT NOT NULL, "
                     "pinned_at DATETIME, status TEXT NOT NULL, PRIMARY KEY (nft_id, asset_url))");
            raw.exec("INSERT INTO pins VALUES ('item:a', 'https://cdn/a.png', 'bafyA', "
                     "'2024-03-05T14:07:09.123', 'pinned')");
            raw.exec("INSERT INTO pins VALUES ('variant:v', 'https://cdn/v.png', 'bafyV', NULL, 'pending')");
            raw.exec("PRAGMA user_version = 1");
        }
        PinRepository repo;
        const auto pins = wait(repo.getAll());
        QCOMPARE(pins.size(), 2);
        QCOMPARE(pins[0].nftId, QStringLiteral("item:a"));
        QCOMPARE(pins[0].status, PinStatus::pinned);
        QCOMPARE(pins[0].pinnedAt->toText(), QStringLiteral("2024-03-05T14:07:09.123"));
        QVERIFY(!pins[0].errorMessage);
        QCOMPARE(pins[1].cid, QStringLiteral("bafyV"));
        closeAppDatabaseForTesting();
        RawDb raw(databasePath());
        QCOMPARE(raw.column("PRAGMA user_version"), QStringList({"2"}));
        QCOMPARE(raw.column("SELECT error_message FROM pins"), QStringList({"<null>", "<null>"}));
    }

    void unusableFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("newer schema") << "version3" << "has schema version 3, newer than this app supports";
        QTest::newRow("not a database") << "garbage" << "file is not a database";
    }

    void unusableFilesAreRefusedUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        TempHome home;
        QDir().mkpath(appDir());
        if (kind == "version3") {
            RawDb raw(databasePath());
            raw.exec("CREATE TABLE pins (x TEXT)");
            raw.exec("PRAGMA user_version = 3");
        } else {
            QFile f(databasePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        }
        const QByteArray before = fileHash(databasePath());
        const QString error = openError();
        QVERIFY2(error.contains(expected), qPrintable(error));
        QVERIFY2(error.contains(databasePath()), qPrintable(error));
        QCOMPARE(fileHash(databasePath()), before);
        QCOMPARE(QDir(appDir()).entryList(QDir::Files), QStringList({"kolvex_ipfs.db"}));
        // Nothing was cached: a later call tries again (and fails again).
        QVERIFY(!openError().isEmpty());
    }

    void uncreatableHomeIsAnError()
    {
        TempHome home;
        QFile file(home.file("plainfile"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ScopedEnv h("HOME", home.file("plainfile").toUtf8());
        const QString error = openError();
        QVERIFY2(error.startsWith("Cannot create the app directory"), qPrintable(error));
        QVERIFY(QFileInfo(home.file("plainfile")).isFile());
    }

    void readOnlyDirectoryIsAnError()
    {
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind root");
        TempHome home;
        QDir().mkpath(appDir());
        QFile::setPermissions(appDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString error = openError();
        QFile::setPermissions(appDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY2(error.startsWith("Cannot open database"), qPrintable(error));
    }

    void repositoryOperations()
    {
        TempHome home;
        PinRepository repo;
        QCOMPARE(wait(repo.countByStatus(PinStatus::pending)), 0);
        QVERIFY(!wait(repo.getOne("item:x", "u")));

        wait(repo.upsert(pendingPin("item:a", "https://cdn/a.png", "bafyA")));
        wait(repo.upsert(pendingPin("item:b", "https://cdn/b.png", "bafyB")));
        wait(repo.upsert(pendingPin("set:s", "https://cdn/s.png", "bafyS")));
        QCOMPARE(wait(repo.countByStatus(PinStatus::pending)), 3);

        wait(repo.updateStatus("item:a", "https://cdn/a.png", PinStatus::pinned));
        auto a = wait(repo.getOne("item:a", "https://cdn/a.png"));
        QVERIFY(a);
        QCOMPARE(a->status, PinStatus::pinned);
        QVERIFY(a->pinnedAt);
        QVERIFY(qAbs(a->pinnedAt->value.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(a->cid, QStringLiteral("bafyA"));

        wait(repo.updateCidAndMarkPinned("item:b", "https://cdn/b.png", "bafkNEW"));
        auto b = wait(repo.getOne("item:b", "https://cdn/b.png"));
        QCOMPARE(b->cid, QStringLiteral("bafkNEW"));
        QCOMPARE(b->status, PinStatus::pinned);
        QVERIFY(b->pinnedAt);

        wait(repo.updateError("set:s", "https://cdn/s.png", "Exception: boom"));
        auto s = wait(repo.getOne("set:s", "https://cdn/s.png"));
        QCOMPARE(s->status, PinStatus::error);
        QCOMPARE(s->errorMessage, std::optional<QString>("Exception: boom"));
        QVERIFY(!s->pinnedAt);

        // Upsert over an error row: pending again, error gone, the record's CID.
        wait(repo.upsert(pendingPin("set:s", "https://cdn/s.png", "bafyS2")));
        s = wait(repo.getOne("set:s", "https://cdn/s.png"));
        QCOMPARE(s->status, PinStatus::pending);
        QVERIFY(!s->errorMessage);
        QCOMPARE(s->cid, QStringLiteral("bafyS2"));

        // Unpin-style update clears the date-time and error.
        wait(repo.updateStatus("item:a", "https://cdn/a.png", PinStatus::pending));
        a = wait(repo.getOne("item:a", "https://cdn/a.png"));
        QCOMPARE(a->status, PinStatus::pending);
        QVERIFY(!a->pinnedAt);

        // An update that matches nothing is no error.
        wait(repo.updateError("item:none", "u", "x"));

        wait(repo.resetAll());
        const auto all = wait(repo.getAll());
        QCOMPARE(all.size(), 3);
        for (const auto &p : all) {
            QCOMPARE(p.status, PinStatus::pending);
            QVERIFY(!p.pinnedAt);
            QVERIFY(!p.errorMessage);
        }
        QCOMPARE(all[1].cid, QStringLiteral("bafkNEW"));
        QCOMPARE(wait(repo.countByStatus(PinStatus::pending)), 3);
        QCOMPARE(wait(repo.countByStatus(PinStatus::pinned)), 0);
    }

    void valuesAreBoundNotSpliced()
    {
        TempHome home;
        PinRepository repo;
        const QString hostile = QStringLiteral("item:x'); DROP TABLE pins; --");
        wait(repo.upsert(pendingPin(hostile, "https://cdn/'\".png", "c'id")));
        const auto one = wait(repo.getOne(hostile, "https://cdn/'\".png"));
        QVERIFY(one);
        QCOMPARE(one->cid, QStringLiteral("c'id"));
        QCOMPARE(wait(repo.getAll()).size(), 1);
    }

    void rowsTheAppDidNotWrite()
    {
        TempHome home;
        wait(openAppDatabase());
        closeAppDatabaseForTesting();
        {
            RawDb raw(databasePath());
            raw.exec("INSERT INTO pins VALUES ('a', 'u1', 'c', 'not a date', 'PINNED', NULL)");
            raw.exec("INSERT INTO pins VALUES ('b', 'u2', 'c', '2024-03-05T14:07:09.123456', 'pinning', NULL)");
            raw.exec("INSERT INTO pins VALUES ('c', 'u3', 'c', NULL, 'error', 'why')");
        }
        PinRepository repo;
        const auto pins = wait(repo.getAll());
        QCOMPARE(pins.size(), 3);
        QCOMPARE(pins[0].status, PinStatus::pending);
        QVERIFY(!pins[0].pinnedAt);
        QCOMPARE(pins[1].status, PinStatus::pending);
        QCOMPARE(pins[1].pinnedAt->toText(), QStringLiteral("2024-03-05T14:07:09.123456"));
        QCOMPARE(pins[2].status, PinStatus::error);
        QCOMPARE(pins[2].errorMessage, std::optional<QString>("why"));
    }

    void fromMap_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("pinnedAt");
        const QString base = R"("nft_id":"item:1","asset_url":"u","cid":"c")";
        auto row = [&](const QString &rest) { return "{" + base + rest + "}"; };
        QTest::newRow("pinned with micros") << row(R"(,"pinned_at":"2024-03-05T14:07:09.123456","status":"pinned")")
                                            << false << int(PinStatus::pinned) << "2024-03-05T14:07:09.123456";
        QTest::newRow("error") << row(R"(,"pinned_at":null,"status":"error","error_message":"x")") << false
                               << int(PinStatus::error) << "";
        QTest::newRow("upper case status") << row(R"(,"status":"PINNED")") << false << int(PinStatus::pending) << "";
        QTest::newRow("unknown status") << row(R"(,"status":"pinning")") << false << int(PinStatus::pending) << "";
        QTest::newRow("null status") << row(R"(,"status":null)") << false << int(PinStatus::pending) << "";
        QTest::newRow("bad date") << row(R"(,"pinned_at":"yesterday","status":"pinned")") << false
                                  << int(PinStatus::pinned) << "";
        QTest::newRow("space separator") << row(R"(,"pinned_at":"2024-03-05 14:07:09.123","status":"pinned")")
                                         << false << int(PinStatus::pinned) << "2024-03-05T14:07:09.123";
        QTest::newRow("utc") << row(R"(,"pinned_at":"2024-03-05T14:07:09Z","status":"pinned")") << false
                             << int(PinStatus::pinned) << "2024-03-05T14:07:09.000Z";
        QTest::newRow("missing cid") << R"({"nft_id":"a","asset_url":"u"})" << true << 0 << "";
        QTest::newRow("numeric nft_id") << R"({"nft_id":1,"asset_url":"u","cid":"c"})" << true << 0 << "";
        QTest::newRow("null asset_url") << R"({"nft_id":"a","asset_url":null,"cid":"c"})" << true << 0 << "";
    }

    void fromMap()
    {
        QFETCH(QString, row);
        QFETCH(bool, throws);
        QFETCH(int, status);
        QFETCH(QString, pinnedAt);
        const auto value = json::parse(row.toStdString());
        if (throws) {
            QVERIFY_THROWS_EXCEPTION(AppError, Pin::fromMap(value));
            return;
        }
        const Pin pin = Pin::fromMap(value);
        QCOMPARE(int(pin.status), status);
        QCOMPARE(pin.pinnedAt ? pin.pinnedAt->toText() : QString(), pinnedAt);
        // A row read back writes the same map.
        QCOMPARE(Pin::fromMap(pin.toMap()), pin);
    }

    void toMapOrderAndNulls()
    {
        Pin pin = pendingPin("variant:v", "https://cdn/v.png", "bafyV");
        const auto map = pin.toMap();
        QCOMPARE(QString::fromStdString(map.dump()),
                 QStringLiteral(R"({"nft_id":"variant:v","asset_url":"https://cdn/v.png","cid":"bafyV",)"
                                R"("pinned_at":null,"status":"pending","error_message":null})"));
    }

    void dateTimeText()
    {
        DateTime t;
        t.value = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::LocalTime);
        QCOMPARE(t.toText(), QStringLiteral("2024-03-05T14:07:09.123"));
        t.microsecond = 456;
        QCOMPARE(t.toText(), QStringLiteral("2024-03-05T14:07:09.123456"));
        t.value = QDateTime(QDate(987, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime);
        t.microsecond = 0;
        QCOMPARE(t.toText(), QStringLiteral("0987-01-02T03:04:05.006"));
        const auto now = DateTime::now().toText();
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)").match(now).hasMatch(),
                 qPrintable(now));
    }
};

QTEST_GUILESS_MAIN(TestPinStore)
#include "test_pin_store.moc"
