/*
 * Runs the pin store against real SQLite files and checks both what the repository returns and
 * what the file holds afterwards. A typical case takes a temporary home, awaits openAppDatabase(),
 * drives a PinRepository over it, closes the database and looks at the file again through a plain
 * SQLite connection. The app database is one shared object that stays open until
 * closeAppDatabaseForTesting(), so cases that plant rows open it once for the schema, close it,
 * write, and open it again. The last cases need no database: they check how pins and date-times
 * turn into maps and text and back.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <sqlite3.h>

#include "config/app_paths.h"
#include "store/database.h"
#include "store/pin_repository.h"
#include "store/sqlite_statement.h"
#include "small_disk.h"
#include "test_support.h"
#include "util/disk_full.h"
#include "util/log_book.h"
#include "util/logging.h"

using namespace kolvex;
using namespace kolvex::test;
using json = nlohmann::ordered_json;

namespace {

// Direct access to a database file, bypassing the app's layer.
// The pins columns a file of schema 2 had, so rows can be written the way an older app wrote them.
#define SIX_COLUMNS "INSERT INTO pins (nft_id, asset_url, cid, pinned_at, status, error_message) VALUES "

// Holds one SQLite connection for the life of the object; a temporary RawDb closes it at the end
// of the full statement. sqlite3_open creates a missing file but not a missing directory, so cases
// that build an old file by hand call mkpath(appDir()) first.
struct RawDb {
    sqlite3 *db = nullptr;
    explicit RawDb(const QString &path) { sqlite3_open(QFile::encodeName(path).constData(), &db); }
    ~RawDb() { sqlite3_close(db); }
    // Runs SQL that returns nothing of interest. On failure QFAIL records the error and returns
    // from this function, not from the case that called it.
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // The message belongs to SQLite and must go back through sqlite3_free, so it is copied
            // first. QFAIL returns at once, which is why the release comes before it.
            const QString message = QString::fromUtf8(err);
            sqlite3_free(err);
            QFAIL(qPrintable(message));
        }
    }
    // One pins row, each value bound with the SQLite type of its QVariant: QString text,
    // QByteArray blob, qint64 integer, double real, an invalid QVariant NULL.
    void insertPin(const QList<QVariant> &values)
    {
        // The values follow the column order in the statement, from nft_id to error_message. A
        // parameter that gets no value stays NULL, as SQLite treats unbound parameters.
        sqlite3_stmt *s = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO pins (nft_id, asset_url, cid, pinned_at, status, error_message) "
                                        "VALUES (?, ?, ?, ?, ?, ?)", -1, &s, nullptr),
                 SQLITE_OK);
        // SQLite numbers its parameters from 1, the list from 0, hence i + 1 in the bind calls.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            switch (v.typeId()) {
            case QMetaType::QString: {
                // utf8 is gone at the end of this branch, long before the statement is stepped.
                // SQLITE_TRANSIENT makes SQLite take its own copy during the bind.
                const QByteArray utf8 = v.toString().toUtf8();
                sqlite3_bind_text(s, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                // Bound as a blob, so SQLite stores these bytes with type blob even in a TEXT
                // column; the unreadable-row cases depend on that. The length is passed, so zero
                // bytes inside are kept.
                const QByteArray bytes = v.toByteArray();
                sqlite3_bind_blob(s, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            // qint64 has the type id LongLong. A plain int has another id and would end in the
            // default branch as NULL, so callers wrap whole numbers in qint64.
            case QMetaType::LongLong:
                sqlite3_bind_int64(s, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                sqlite3_bind_double(s, i + 1, v.toDouble());
                break;
            default:
                sqlite3_bind_null(s, i + 1);
            }
        }
        // The statement is finalized before the result is compared, because a failing QCOMPARE
        // returns at once and would leave it open, which also keeps sqlite3_close from closing the
        // connection.
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        QCOMPARE(rc, SQLITE_DONE);
    }
    // Collects the first column of the result as text, one entry per row. SQLite converts numbers
    // on the way, so an integer 1 compares as "1", and a NULL becomes the marker "<null>" to tell
    // it from an empty text.
    QStringList column(const char *sql)
    {
        QStringList out;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        // SQL that does not compile leaves s null; stepping that gives no row, so the result is an
        // empty list.
        while (sqlite3_step(s) == SQLITE_ROW) {
            // This pointer is valid only until the next step on the statement, so the text is
            // copied into a QString straight away.
            const auto *t = sqlite3_column_text(s, 0);
            out << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(s);
        return out;
    }
};

// Fingerprint for comparing a file before and after an attempted open. A file that cannot be
// opened gives an empty array, not a hash.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Sets just the key (nft_id and asset_url) and the CID. The other fields keep the defaults of Pin,
// which toMapOrderAndNulls() pins down as status pending with no date, error or source.
Pin pendingPin(const QString &nftId, const QString &url, const QString &cid)
{
    Pin p;
    p.nftId = nftId;
    p.assetUrl = url;
    p.cid = cid;
    return p;
}

// Turns a failed open into its message so that cases can compare the text. An empty result means
// the open succeeded, and the database is then left open; exceptions of other types pass through
// to the caller.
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

// QtTest runs the private slots as cases; a slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row. Cases that use a database make their own TempHome
// or SmallDisk, so they do not rely on rows left by an earlier case.
class TestPinStore : public QObject {
    Q_OBJECT
private slots:
    // The store's warnings reach QtTest's handler tagged, as the app prints them.
    void initTestCase() { installLogHandler(); }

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
                 QStringList({"nft_id", "asset_url", "cid", "pinned_at", "status", "error_message", "source",
                              "source_note"}));
        QCOMPARE(raw.column("SELECT type FROM pragma_table_info('pins') ORDER BY cid"),
                 QStringList({"TEXT", "TEXT", "TEXT", "DATETIME", "TEXT", "TEXT", "TEXT", "TEXT"}));
        // notnull is quoted because it is also an SQL operator. Only pinned_at and the three
        // columns after status may hold NULL.
        QCOMPARE(raw.column("SELECT \"notnull\" FROM pragma_table_info('pins') ORDER BY cid"),
                 QStringList({"1", "1", "1", "0", "1", "0", "0", "0"}));
        // pk is the position of a column within the primary key, counted from 1, and 0 for columns
        // outside it. So 1, 2 and then zeros means the key is (nft_id, asset_url), in that order.
        QCOMPARE(raw.column("SELECT pk FROM pragma_table_info('pins') ORDER BY cid"),
                 QStringList({"1", "2", "0", "0", "0", "0", "0", "0"}));
        QCOMPARE(raw.column("SELECT name FROM pragma_table_info('remote_pins') ORDER BY cid"),
                 QStringList({"service_id", "nft_id", "asset_url", "cid", "request_id", "status", "reason",
                              "next_check_at", "stable_checks", "requesting"}));
        // Here the key has three parts, service_id, nft_id and asset_url: one asset may have a row
        // for each service.
        QCOMPARE(raw.column("SELECT pk FROM pragma_table_info('remote_pins') ORDER BY cid"),
                 QStringList({"1", "2", "3", "0", "0", "0", "0", "0", "0", "0"}));
        QCOMPARE(raw.column("PRAGMA user_version"), QStringList({QString::number(kSchemaVersion)}));
        // WAL mode is recorded in the file itself, so a new connection reports it after the app
        // has closed its own.
        QCOMPARE(raw.column("PRAGMA journal_mode"), QStringList({"wal"}));
    }

    // Two flags cover the order of preference. With both variables set the result shows which
    // wins; with both unset the working directory is left.
    void homeFallbacks_data()
    {
        QTest::addColumn<bool>("setHome");
        QTest::addColumn<bool>("setProfile");
        QTest::newRow("HOME wins over USERPROFILE") << true << true;
        QTest::newRow("USERPROFILE when HOME is unset") << false << true;
        QTest::newRow("working directory when both are unset") << false << false;
    }

    // Opens the database under one combination of variables and checks which of three candidate
    // directories received the app directory, and that the other two did not.
    void homeFallbacks()
    {
        QFETCH(bool, setHome);
        QFETCH(bool, setProfile);
        TempHome scratch;
        // Only cwd is created here, since setCurrent() needs a directory that exists. The other
        // two are left for the open to create together with the app directory.
        const QString home = scratch.file("home"), profile = scratch.file("profile"), cwd = scratch.file("cwd");
        QDir().mkpath(cwd);
        const QString oldCwd = QDir::currentPath();
        QDir::setCurrent(cwd);
        {
            // nullopt means that the variable is unset, which is a different case from an empty
            // value.
            ScopedEnv h("HOME", setHome ? std::optional<QByteArray>(home.toUtf8()) : std::nullopt);
            ScopedEnv p("USERPROFILE", setProfile ? std::optional<QByteArray>(profile.toUtf8()) : std::nullopt);
            wait(openAppDatabase());
            // Closed while the variables still hold, so that the next open works out its path anew
            // instead of getting this object back.
            closeAppDatabaseForTesting();
        }
        // Goes back before the checks: a failing check returns at once, and the process would
        // otherwise stay in the scratch directory for the cases that follow.
        QDir::setCurrent(oldCwd);
        // Mirrors the expected order. For setHome false and setProfile true it gives profile, and
        // the loop below then checks that home and cwd have no .kolvex-ipfs.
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
        // QCoro tasks start running when they are called, not when they are awaited, so the second
        // open begins before the first has been waited for.
        auto second = openAppDatabase();
        Database *a = wait(std::move(first));
        Database *b = wait(std::move(second));
        // Both callers must end up with one connection object, not two on the same file. The query
        // below then shows that the schema was usable after the overlap.
        QCOMPARE(a, b);
        PinRepository repo(*wait(openAppDatabase()));
        QCOMPARE(wait(repo.countByStatus(PinStatus::pending)), 0);
    }

    // Builds a schema 1 file by hand, with five columns and no error_message, and lets the
    // ordinary open bring it up to the current version. The rows are checked through the
    // repository, the added columns and the version through SQLite.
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
            // A new SQLite file has user_version 0, so the old version must be stamped explicitly
            // for the file to count as schema 1. The block then ends and closes this connection
            // before the app opens the file.
            raw.exec("PRAGMA user_version = 1");
        }
        PinRepository repo(*wait(openAppDatabase()));
        const auto pins = wait(repo.getAll());
        QCOMPARE(pins.size(), 2);
        QCOMPARE(pins[0].nftId, QStringLiteral("item:a"));
        QCOMPARE(pins[0].status, PinStatus::pinned);
        // The milliseconds must survive the migration unchanged, as the stored text is what
        // toText() has to give back.
        QCOMPARE(pins[0].pinnedAt->toText(), QStringLiteral("2024-03-05T14:07:09.123"));
        QVERIFY(!pins[0].errorMessage);
        QCOMPARE(pins[1].cid, QStringLiteral("bafyV"));
        closeAppDatabaseForTesting();
        RawDb raw(databasePath());
        QCOMPARE(raw.column("PRAGMA user_version"), QStringList({QString::number(kSchemaVersion)}));
        // The columns that schema 1 lacked are present after the migration and hold NULL for the
        // old rows, both the pinned and the pending one.
        QCOMPARE(raw.column("SELECT error_message FROM pins"), QStringList({"<null>", "<null>"}));
        QCOMPARE(raw.column("SELECT source FROM pins"), QStringList({"<null>", "<null>"}));
    }

    // A file of the previous version keeps every row and its error text; where a pinned row's
    // bytes came from is not known for rows pinned before.
    void versionTwoFileIsMigrated()
    {
        TempHome home;
        QDir().mkpath(appDir());
        {
            RawDb raw(databasePath());
            // Schema 2 is the table of schema 1 plus error_message. The definition is written out
            // here rather than taken from the app, so it stays the same when the app's schema
            // moves on.
            raw.exec("CREATE TABLE pins (nft_id TEXT NOT NULL, asset_url TEXT NOT NULL, cid TEXT NOT NULL, "
                     "pinned_at DATETIME, status TEXT NOT NULL, error_message TEXT, PRIMARY KEY (nft_id, asset_url))");
            raw.exec("INSERT INTO pins VALUES ('item:a', 'https://cdn/a.png', 'bafyA', '2024-03-05T14:07:09.123', "
                     "'pinned', NULL)");
            raw.exec("INSERT INTO pins VALUES ('item:b', 'https://cdn/b.png', 'bafyB', NULL, 'error', 'HTTP 404')");
            raw.exec("PRAGMA user_version = 2");
        }
        PinRepository repo(*wait(openAppDatabase()));
        const auto pins = wait(repo.getAll());
        QCOMPARE(pins.size(), 2);
        // The migrated row has NULL in the source column, and a Pin reads that as unknown.
        QCOMPARE(pins[0].source, PinSource::unknown);
        QCOMPARE(pins[1].errorMessage.value_or(QString()), QStringLiteral("HTTP 404"));
        // A migrated row must also accept writes to the added columns. item:b goes from error to
        // pinned: source and note are stored, the old error text goes away, and the CID stays
        // bafyB.
        wait(repo.markPinned(QStringLiteral("item:b"), QStringLiteral("https://cdn/b.png"), PinSource::network, QString(),
                             QStringLiteral("HTTP 404")));
        const Pin b = *wait(repo.getOne(QStringLiteral("item:b"), QStringLiteral("https://cdn/b.png")));
        QCOMPARE(b.status, PinStatus::pinned);
        QCOMPARE(b.source, PinSource::network);
        QCOMPARE(b.sourceNote.value_or(QString()), QStringLiteral("HTTP 404"));
        QCOMPARE(b.cid, QStringLiteral("bafyB"));
        QVERIFY(!b.errorMessage);
        // Leaving pinned forgets the source.
        wait(repo.updateStatus(b.nftId, b.assetUrl, PinStatus::pending));
        QCOMPARE(wait(repo.getOne(b.nftId, b.assetUrl))->source, PinSource::unknown);
        closeAppDatabaseForTesting();
        RawDb raw(databasePath());
        QCOMPARE(raw.column("PRAGMA user_version"), QStringList({QString::number(kSchemaVersion)}));
    }

    void unusableFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // The expected text is built from kSchemaVersion + 1, the same number the case stamps into
        // the file, so the row stays right when the version is raised.
        QTest::newRow("newer schema") << "newer"
                                      << QStringLiteral("has schema version %1, newer than this app supports")
                                             .arg(kSchemaVersion + 1);
        // This is the wording SQLite itself uses when a file does not start with its header.
        QTest::newRow("not a database") << "garbage" << "file is not a database";
    }

    // Prepares a file the app cannot use, tries to open it and compares the file's hash before and
    // after. The refusal must name the path and the reason, and must leave no trace on disk.
    void unusableFilesAreRefusedUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        TempHome home;
        QDir().mkpath(appDir());
        if (kind == "newer") {
            RawDb raw(databasePath());
            raw.exec("CREATE TABLE pins (x TEXT)");
            // The temporary byte array lives until the end of the full expression, so the pointer
            // from constData() is valid throughout exec().
            raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion + 1).toUtf8().constData());
        } else {
            QFile f(databasePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 8192 bytes without a SQLite header. f is destroyed at the end of this block, which
            // writes out its buffer before the file is hashed.
            f.write(QByteArray(8192, 'x'));
        }
        const QByteArray before = fileHash(databasePath());
        const QString error = openError();
        QVERIFY2(error.contains(expected), qPrintable(error));
        QVERIFY2(error.contains(databasePath()), qPrintable(error));
        QCOMPARE(fileHash(databasePath()), before);
        // The lone file name shows that the attempt left no -wal, -shm or -journal file beside the
        // database.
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
        // HOME now names a regular file, and no directory can be created beneath a file. This
        // fails for root as well, unlike a permission check.
        ScopedEnv h("HOME", home.file("plainfile").toUtf8());
        const QString error = openError();
        QVERIFY2(error.startsWith("Cannot create the app directory"), qPrintable(error));
        // The open must not have replaced the file that stood in its way with a directory.
        QVERIFY(QFileInfo(home.file("plainfile")).isFile());
    }

    // An existing app directory without write permission must give the open error, not the error
    // for creating the directory. Run as root, the case starts this program again under another
    // user and judges that run by its exit code and output.
    void readOnlyDirectoryIsAnError()
    {
        if (::geteuid() == 0) {
            // File permissions do not bind root (CI runs as root): this case runs again in a child
            // of this program as the unprivileged user nobody.
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("running as root, and without setpriv (util-linux) to become an unprivileged user");
            // In the child geteuid() is no longer 0, so it skips this branch and runs the real
            // check below; it does not start a further child.
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            // The temporary directory is used because the unprivileged user may have no access to
            // the current working directory.
            child.setWorkingDirectory(QDir::tempPath());
            child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                  QCoreApplication::applicationFilePath(), QStringLiteral("readOnlyDirectoryIsAnError")});
            // waitForFinished() returns false when the program could not be started or is still
            // running after 60 seconds.
            QVERIFY(child.waitForFinished(60000));
            const QString output = QString::fromUtf8(child.readAll());
            // setpriv's own failure to run the program (126/127): nobody cannot reach this build.
            if (child.exitCode() == 126 || child.exitCode() == 127)
                QSKIP(qPrintable(QStringLiteral("running as root, and nobody cannot run this program: ") + output.trimmed()));
            // The exit code of a QtTest program counts its failures, so a normal exit with 0 means
            // that nothing failed. A crash is caught by the exit status.
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
            // A skipped case also exits with 0, so the PASS line is required as proof that the
            // check really ran in the child.
            QVERIFY2(output.contains(QStringLiteral("PASS   : TestPinStore::readOnlyDirectoryIsAnError()")), qPrintable(output));
            return;
        }
        TempHome home;
        QDir().mkpath(appDir());
        // Read and execute without write: the directory can be entered and listed, but the
        // database file cannot be created in it.
        QFile::setPermissions(appDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString error = openError();
        // Write permission comes back before the check, because a failing check returns from the
        // case and would leave the directory locked.
        QFile::setPermissions(appDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY2(error.startsWith("Cannot open database"), qPrintable(error));
    }

    // Takes three rows through the states pending, pinned and error and back, reading the row
    // after an update to see which fields changed and which were left alone. The steps build on
    // each other, so the order matters for the counts and CIDs at the end.
    void repositoryOperations()
    {
        TempHome home;
        PinRepository repo(*wait(openAppDatabase()));
        QCOMPARE(wait(repo.countByStatus(PinStatus::pending)), 0);
        // A key without a row gives an empty optional and no exception.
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
        // The date-time is set during the update, so the case allows a difference of under 60
        // seconds in either direction instead of an exact value.
        QVERIFY(qAbs(a->pinnedAt->value.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(a->cid, QStringLiteral("bafyA"));

        // Replaces the CID and marks the row pinned in one call. The new CID bafkNEW is looked for
        // again after resetAll().
        wait(repo.updateCidAndMarkPinned("item:b", "https://cdn/b.png", "bafkNEW"));
        auto b = wait(repo.getOne("item:b", "https://cdn/b.png"));
        QCOMPARE(b->cid, QStringLiteral("bafkNEW"));
        QCOMPARE(b->status, PinStatus::pinned);
        QVERIFY(b->pinnedAt);

        wait(repo.updateError("set:s", "https://cdn/s.png", "Exception: boom"));
        auto s = wait(repo.getOne("set:s", "https://cdn/s.png"));
        QCOMPARE(s->status, PinStatus::error);
        QCOMPARE(s->errorMessage, std::optional<QString>("Exception: boom"));
        // The row was never pinned, and recording an error must not give it a pin date.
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
        // Rows come back with item:b in second place. Its CID is still the replacement bafkNEW, so
        // resetAll() clears status, date and error but does not bring back bafyB.
        QCOMPARE(all[1].cid, QStringLiteral("bafkNEW"));
        QCOMPARE(wait(repo.countByStatus(PinStatus::pending)), 3);
        QCOMPARE(wait(repo.countByStatus(PinStatus::pinned)), 0);
    }

    // Rows only for assets without one: a pinned row, a failed row (its text kept) and a pending
    // row with another CID stay as they are, a key twice in the batch is written once, and the
    // rows written are the ones handed back.
    void insertMissingLeavesExistingRows()
    {
        TempHome home;
        PinRepository repo(*wait(openAppDatabase()));
        wait(repo.upsert(pendingPin("item:a", "https://cdn/a.png", "bafyA")));
        wait(repo.upsert(pendingPin("item:b", "https://cdn/b.png", "bafyB")));
        wait(repo.upsert(pendingPin("item:c", "https://cdn/c.png", "bafyC")));
        wait(repo.updateStatus("item:a", "https://cdn/a.png", PinStatus::pinned));
        wait(repo.updateError("item:b", "https://cdn/b.png", "Exception: boom"));
        // The snapshot is taken with one row pinned, one failed and one pending, so a single
        // comparison later covers all three starting states.
        const QList<Pin> before = wait(repo.getAll());

        // The first three keys exist already and carry different CIDs, so an overwrite would show.
        // item:d appears twice with different CIDs, which shows which of the two is written.
        const QList<Pin> written = wait(repo.insertMissing({pendingPin("item:a", "https://cdn/a.png", "bafyA2"),
                                                            pendingPin("item:b", "https://cdn/b.png", "bafyB2"),
                                                            pendingPin("item:c", "https://cdn/c.png", "bafyC2"),
                                                            pendingPin("item:d", "https://cdn/d.png", "bafyD"),
                                                            pendingPin("item:d", "https://cdn/d.png", "bafyD2"),
                                                            pendingPin("set:e", "https://cdn/e.png", "bafyE")}));
        // The first item:d wins, with bafyD and not bafyD2. The extra parentheses keep the commas
        // inside the braces from splitting the macro's arguments.
        QCOMPARE(written, (QList<Pin>{pendingPin("item:d", "https://cdn/d.png", "bafyD"),
                                      pendingPin("set:e", "https://cdn/e.png", "bafyE")}));
        const QList<Pin> after = wait(repo.getAll());
        // The new rows come after the old ones in the read, so the first three entries must equal
        // the snapshot and the rest must equal what the call handed back.
        QCOMPARE(after.mid(0, 3), before);
        QCOMPARE(after.mid(3), written);
    }

    // Read back beside the rows held (like), equal texts are shared with them, whatever rows
    // came or went in between; the values are those of a plain read.
    void readBackSharesTheTextsOfLike_data()
    {
        QTest::addColumn<QList<int>>("likeRows");  // positions in the table read, -1: a row not in the table
        QTest::addColumn<int>("changedCid");       // position whose CID changed in the table since, or -1
        QTest::newRow("the same rows") << QList<int>{0, 1, 2, 3, 4} << -1;
        QTest::newRow("a row added in the table") << QList<int>{0, 1, 3, 4} << -1;
        QTest::newRow("a row gone from the table") << QList<int>{0, 1, -1, 2, 3, 4} << -1;
        QTest::newRow("a CID changed") << QList<int>{0, 1, 2, 3, 4} << 3;
        QTest::newRow("first rows only") << QList<int>{0, 1} << -1;
        QTest::newRow("nothing held") << QList<int>{} << -1;
    }
    // Builds a list of held pins from an earlier read, changes the table if the row asks for it,
    // and reads again with and without that list. Equal values alone would not show the sharing,
    // so isSharedWith() checks the string storage itself.
    void readBackSharesTheTextsOfLike()
    {
        QFETCH(QList<int>, likeRows);
        QFETCH(int, changedCid);
        TempHome home;
        PinRepository repo(*wait(openAppDatabase()));
        wait(repo.writePending({pendingPin("item:a", "https://cdn/a1.png", "bafyA1"),
                                pendingPin("item:a", "https://cdn/a2.png", "bafyA2"),
                                pendingPin("item:b", "https://cdn/b.png", "bafyB"),
                                pendingPin("set:s", "https://cdn/s.png", "bafyS"),
                                pendingPin("variant:v", "https://cdn/v.png", "bafyV")}));
        // likeRows and changedCid are positions in this read, taken before any CID is changed.
        const QList<Pin> table = wait(repo.getAll());
        QList<Pin> like;
        // Going through a map and back builds new strings, so like shares nothing with table and
        // any sharing found later comes from getAll(like). The positions {0, 1, -1, 2, 3, 4} put a
        // pin with an unknown key in third place, which the read has to step over.
        for (const int row : likeRows)
            like.append(row >= 0 ? Pin::fromMap(table.at(row).toMap())
                                 : pendingPin("item:gone", "https://cdn/gone.png", "bafyGone"));
        // The key exists already, so this replaces the CID of the row in the table while the held
        // copy in like keeps the old one.
        if (changedCid >= 0)
            wait(repo.writePending({pendingPin(table.at(changedCid).nftId, table.at(changedCid).assetUrl, "bafyNew")}));

        // Read after the change, so both reads below see the same table and must agree in every
        // value.
        const QList<Pin> plain = wait(repo.getAll());
        const QList<Pin> read = wait(repo.getAll(like));
        QCOMPARE(read, plain);
        for (int r = 0; r < read.size(); ++r) {
            // Matches by key because positions in like and read differ when rows were added or are
            // gone.
            const auto held = std::find_if(like.cbegin(), like.cend(), [&](const Pin &pin) {
                return pin.nftId == read[r].nftId && pin.assetUrl == read[r].assetUrl;
            });
            const QString where = QStringLiteral("row %1").arg(r);
            // Two strings that are equal but were built separately do not count as shared. With
            // changedCid 3, row 3 must still share its URL with the held pin but not its CID, as
            // the texts now differ.
            const bool shared = held != like.cend() && read[r].assetUrl.isSharedWith(held->assetUrl);
            QVERIFY2(shared == (held != like.cend()), qPrintable(where));
            if (held != like.cend())
                QVERIFY2(read[r].cid.isSharedWith(held->cid) == (r != changedCid), qPrintable(where));
        }
        // An owner's rows share one nftId.
        QVERIFY(read[0].nftId.isSharedWith(read[1].nftId));
    }

    // A real file system with no room left: a write fails with the text the user reads (the
    // place named), the rows keep their last state (nothing marked pinned, no half batch), and
    // once there is room again the same writes go through.
    void aFullDiskKeepsTheLastStateAndSaysWhere()
    {
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.skipReason()));
        const QString path = disk.filePath("kolvex_ipfs.db");
        // Opened by path on the small disk, apart from the shared object that openAppDatabase()
        // returns.
        auto db = wait(Database::open(path));
        PinRepository repo(*db);
        wait(repo.upsert(pendingPin("item:a", "https://cdn/a.png", "bafyA")));
        // The disk is filled after the schema and one row are in place, so opening succeeds and
        // the shortage meets the writes below.
        QVERIFY(disk.fill());

        const QString expected = QStringLiteral("The disk is full: cannot save the pin state in %1").arg(path);
        QList<Pin> batch;
        // 400 rows with long URLs need space beyond what the file already has, so the batch cannot
        // fit into free room within existing pages.
        for (int i = 0; i < 400; ++i)
            batch.append(pendingPin(QStringLiteral("item:%1").arg(i), QStringLiteral("https://cdn/%1-with-a-longer-name-to-fill-pages.png").arg(i), "bafyB"));
        // Runs a task to its end and returns the outcome as text, so one comparison checks both
        // the exception type and the message. Handlers are tried in order, so DiskFullError has to
        // come before the general one.
        const auto attempt = [&](QCoro::Task<> task) -> QString {
            try {
                wait(std::move(task));
            } catch (const DiskFullError &e) {
                return e.message();
            } catch (const std::exception &e) {
                return QStringLiteral("another error: ") + QString::fromUtf8(e.what());
            }
            return QStringLiteral("no error");
        };
        QCOMPARE(attempt(repo.writePending(batch)), expected);
        QCOMPARE(attempt(repo.updateCidAndMarkPinned("item:a", "https://cdn/a.png", "bafkA")), expected);
        // The failure must also reach the log under the store's tag. On a mismatch only the last
        // 500 characters of the log are printed.
        QVERIFY2(appLog().text().contains("[Store] " + expected), qPrintable(appLog().text().right(500)));

        // Reading still works on the full disk. One row means that nothing of the batch of 400 was
        // kept, and item:a is still pending with bafyA although its update was attempted too.
        const QList<Pin> kept = wait(repo.getAll());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().status, PinStatus::pending);
        QCOMPARE(kept.first().cid, QStringLiteral("bafyA"));

        QVERIFY(disk.free());
        wait(repo.writePending(batch));
        wait(repo.updateCidAndMarkPinned("item:a", "https://cdn/a.png", "bafkA"));
        QCOMPARE(wait(repo.countByStatus(PinStatus::pinned)), 1);
        // The batch uses the keys item:0 to item:399, none of which is item:a. So there are 401
        // rows: the 400 of the batch pending and the one updated row pinned.
        QCOMPARE(wait(repo.countByStatus(PinStatus::pending)), 400);
    }

    // Calls posted back to back run on the worker in arrival order, and their callers resume
    // in that order; a database closed with calls still queued runs them first.
    void callsRunAndResumeInArrivalOrder()
    {
        TempHome home;
        Database *database = wait(openAppDatabase());
        QList<int> ran;      // appended on the worker
        QList<int> resumed;  // appended on this thread
        std::vector<QCoro::Task<>> calls;
        // Captureless: the coroutine outlives this loop's closure objects.
        auto call = [](QList<int> *out, QCoro::Task<int> task) -> QCoro::Task<> { out->append(co_await std::move(task)); };
        for (int i = 0; i < 50; ++i) {
            // This runs on the worker with its SQLite connection. i is captured by value because
            // the loop has moved on by then; ran is captured by reference and outlives the calls,
            // since the close below waits for them.
            auto work = [&ran, i](sqlite3 *c) {
                ran.append(i);
                return Statement(c, "SELECT COUNT(*) FROM pins").step() ? i : -1;
            };
            calls.push_back(call(&resumed, database->run(std::move(work))));
        }
        closeAppDatabaseForTesting();  // waits for the queued calls, then closes the connection
        QList<int> expected;
        for (int i = 0; i < 50; ++i)
            expected.append(i);
        // The close has waited for the worker, so nothing is appending to ran any more and it can
        // be read on this thread.
        QCOMPARE(ran, expected);
        // The callers resume on this thread, which needs its event loop to run. That the work is
        // done does not mean that they have been resumed yet.
        QVERIFY(waitUntil([&] { return resumed.size() == 50; }));
        QCOMPARE(resumed, expected);
    }

    // getAll() leaves out a row it cannot read, but a caller asking for one key must learn that
    // the row is there and broken, so getOne() throws instead of answering that there is no row.
    void unreadableRowFromGetOneIsRaised()
    {
        TempHome home;
        wait(openAppDatabase());
        closeAppDatabaseForTesting();
        // The CID goes in as a blob, which makes the row unreadable. The temporary connection
        // closes at the end of this statement, before the app opens the file again.
        RawDb(databasePath()).insertPin({QStringLiteral("item:bad"), QStringLiteral("u"), QByteArray("bafy"), QVariant(),
                                         QStringLiteral("pending"), QVariant()});
        PinRepository repo(*wait(openAppDatabase()));
        QVERIFY_THROWS_EXCEPTION(AppError, wait(repo.getOne("item:bad", "u")));
    }

    void valuesAreBoundNotSpliced()
    {
        TempHome home;
        PinRepository repo(*wait(openAppDatabase()));
        // Pasted into the SQL text, the quote and bracket would end the statement and the rest
        // would run as a command. As a bound value it is plain text that must be found again under
        // the same key.
        const QString hostile = QStringLiteral("item:x'); DROP TABLE pins; --");
        wait(repo.upsert(pendingPin(hostile, "https://cdn/'\".png", "c'id")));
        const auto one = wait(repo.getOne(hostile, "https://cdn/'\".png"));
        QVERIFY(one);
        QCOMPARE(one->cid, QStringLiteral("c'id"));
        // The table still exists and holds exactly the one row.
        QCOMPARE(wait(repo.getAll()).size(), 1);
    }

    void rowsTheAppDidNotWrite()
    {
        TempHome home;
        wait(openAppDatabase());
        closeAppDatabaseForTesting();
        {
            RawDb raw(databasePath());
            // Neither an unreadable date nor an unknown status makes a row unreadable. Status
            // texts are matched by exact case, so 'PINNED' reads as pending, and the date that
            // does not parse is dropped.
            raw.exec(SIX_COLUMNS "('a', 'u1', 'c', 'not a date', 'PINNED', NULL)");
            // All six fraction digits have to come back, although a QDateTime itself keeps only
            // milliseconds.
            raw.exec(SIX_COLUMNS "('b', 'u2', 'c', '2024-03-05T14:07:09.123456', 'pinning', NULL)");
            raw.exec(SIX_COLUMNS "('c', 'u3', 'c', NULL, 'error', 'why')");
        }
        PinRepository repo(*wait(openAppDatabase()));
        const auto pins = wait(repo.getAll());
        QCOMPARE(pins.size(), 3);
        QCOMPARE(pins[0].status, PinStatus::pending);
        QVERIFY(!pins[0].pinnedAt);
        QCOMPARE(pins[1].status, PinStatus::pending);
        QCOMPARE(pins[1].pinnedAt->toText(), QStringLiteral("2024-03-05T14:07:09.123456"));
        QCOMPARE(pins[2].status, PinStatus::error);
        QCOMPARE(pins[2].errorMessage, std::optional<QString>("why"));
    }

    void unreadableRowsAreSkipped_data()
    {
        QTest::addColumn<int>("column");  // index in the pins column order
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<bool>("skipped");
        // The length is given because the data begins with a zero byte. The literal is split after
        // \xff because the letters b, a and d are hex digits and would otherwise be read as part
        // of the escape.
        const QByteArray bytes("\x00\xff" "bad", 5);
        QTest::newRow("pinned_at integer") << 3 << QVariant(qint64(1714564800)) << "integer" << true;
        // DATETIME has numeric affinity: a number written as text is stored as a number.
        QTest::newRow("pinned_at numeric text") << 3 << QVariant(QStringLiteral("20240305")) << "integer" << true;
        // The fraction matters: with numeric affinity SQLite stores a real without a fraction as
        // an integer, and the row would then test the same thing as the first one.
        QTest::newRow("pinned_at real") << 3 << QVariant(45356.5) << "real" << true;
        // Column affinity does not convert blobs, so the value keeps its type in the DATETIME
        // column and in the TEXT columns below.
        QTest::newRow("pinned_at blob") << 3 << QVariant(bytes) << "blob" << true;
        QTest::newRow("error_message blob") << 5 << QVariant(QByteArray("why")) << "blob" << true;
        QTest::newRow("cid blob") << 2 << QVariant(QByteArray("bafy")) << "blob" << true;
        QTest::newRow("nft_id blob") << 0 << QVariant(QByteArray("item:bad")) << "blob" << true;
        QTest::newRow("asset_url blob") << 1 << QVariant(QByteArray("https://cdn/bad.png")) << "blob" << true;
        // The one exception: a status that is not text reads as pending like an unknown word, and
        // the row stays in the result.
        QTest::newRow("status blob reads as pending") << 4 << QVariant(QByteArray("pinned")) << "blob" << false;
    }

    // Puts one damaged row between two good ones and checks that the damage costs that row alone,
    // with a warning that names the row and the column. The fixture row says which value is
    // replaced and whether the row is dropped.
    void unreadableRowsAreSkipped()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(QString, storedType);
        QFETCH(bool, skipped);
        // Same order as the values given to insertPin(), so column picks both the value to replace
        // and the name expected in the warning.
        static const char *const names[] = {"nft_id", "asset_url", "cid", "pinned_at", "status", "error_message"};
        TempHome home;
        wait(openAppDatabase());
        closeAppDatabaseForTesting();
        {
            RawDb raw(databasePath());
            raw.insertPin({QStringLiteral("item:a"), QStringLiteral("u1"), QStringLiteral("ca"), QVariant(),
                           QStringLiteral("pending"), QVariant()});
            QList<QVariant> bad{QStringLiteral("item:bad"), QStringLiteral("https://cdn/bad.png"), QStringLiteral("cb"),
                                QStringLiteral("2024-03-05T14:07:09.123"), QStringLiteral("error"), QStringLiteral("x")};
            // The other five values are valid, so a skip can only come from this one.
            bad[column] = value;
            // The second insert into an empty table gets rowid 2, which the type query and the
            // DELETE below use to find the row even when its key is a blob.
            raw.insertPin(bad);
            raw.insertPin({QStringLiteral("item:c"), QStringLiteral("u3"), QStringLiteral("cc"),
                           QStringLiteral("2024-03-05T14:07:09.123"), QStringLiteral("pinned"), QVariant()});
            // The value really went in with that type.
            const QString typeQuery = QStringLiteral("SELECT typeof(%1) FROM pins WHERE rowid = 2").arg(names[column]);
            QCOMPARE(raw.column(typeQuery.toUtf8().constData()), QStringList{storedType});
        }
        if (skipped) {
            // Escaped because the text contains brackets and dots. The blobs used for nft_id and
            // asset_url hold the same characters as the normal key, so one prefix fits those rows
            // as well.
            const QString key = QRegularExpression::escape(
                QStringLiteral("[Store] Skipping the pin row nft_id item:bad, asset_url https://cdn/bad.png: "));
            // Has to be set up before the read that prints the warning. QtTest also fails the case
            // if the expected message does not arrive.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^%1.*\"%2\"").arg(key, names[column])));
        }
        PinRepository repo(*wait(openAppDatabase()));
        // Opening the database reads no pins, so the count starts at 0 and changes with getAll().
        QCOMPARE(repo.skippedRowCount(), 0);
        const auto pins = wait(repo.getAll());
        QStringList keys;
        for (const Pin &p : pins)
            keys << p.pinKey();
        if (skipped) {
            QCOMPARE(keys, QStringList({"item:a|u1", "item:c|u3"}));
            QCOMPARE(repo.skippedRowCount(), 1);
        } else {
            QCOMPARE(keys, QStringList({"item:a|u1", "item:bad|https://cdn/bad.png", "item:c|u3"}));
            QCOMPARE(pins[1].status, PinStatus::pending);
            QCOMPARE(repo.skippedRowCount(), 0);
        }
        // The last row comes after the damaged one, so its values show that the read went on
        // correctly past it.
        QCOMPARE(pins.back().status, PinStatus::pinned);
        QCOMPARE(pins.back().pinnedAt->toText(), QStringLiteral("2024-03-05T14:07:09.123"));

        // The count is that of the last read: once the row is gone (deleted by another
        // connection while the repository's database stays open), nothing is skipped.
        RawDb(databasePath()).exec("DELETE FROM pins WHERE rowid = 2");
        QCOMPARE(wait(repo.getAll()).size(), 2);
        QCOMPARE(repo.skippedRowCount(), 0);
    }

    // Makes a VFS without shared memory the process default, so the app's open asks for WAL and
    // does not get it. The store must warn, work with the rollback journal and move the same file
    // to WAL once the standard VFS is back.
    void walUnavailableFallsBackToTheRollbackJournal()
    {
        TempHome home;
        // SQLite's own VFS without locks and shared memory, the way a file system that cannot
        // map the -shm file behaves: it answers the WAL request with the journal it keeps.
        sqlite3_vfs *standard = sqlite3_vfs_find(nullptr);
        sqlite3_vfs *noShm = sqlite3_vfs_find("unix-none");
        QVERIFY(standard && noShm);
        // The second argument makes this VFS the default, which connections use when they name
        // none, the app's own included.
        QCOMPARE(sqlite3_vfs_register(noShm, 1), SQLITE_OK);
        // The default VFS is process-wide, and a failing check returns early; without the guard
        // later cases would open their files without locks or WAL. The database is closed first,
        // while its VFS is still the default.
        auto restore = qScopeGuard([&] {
            closeAppDatabaseForTesting();
            sqlite3_vfs_register(standard, 1);
        });
        // The pattern is anchored at both ends, so the path and the answer "delete" must appear
        // exactly as written here.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[Store\\] WAL is not available for %1 \\(journal mode "
                                                               "answer: delete\\); using the default rollback journal$")
                                                    .arg(QRegularExpression::escape(databasePath()))));
        PinRepository repo(*wait(openAppDatabase()));
        wait(repo.upsert(pendingPin("item:a", "https://cdn/a.png", "bafyA")));
        wait(repo.updateStatus("item:a", "https://cdn/a.png", PinStatus::pinned));
        QCOMPARE(wait(repo.getAll()).size(), 1);
        closeAppDatabaseForTesting();
        // Switched back here as well as in the guard, because the direct connection and the second
        // open below must use the standard VFS. On this path the guard then repeats both steps.
        sqlite3_vfs_register(standard, 1);

        QVERIFY(!QFile::exists(databasePath() + "-wal"));
        QVERIFY(!QFile::exists(databasePath() + "-shm"));
        {
            RawDb raw(databasePath());
            // The connection uses the standard VFS now, so "delete" is the mode the file itself
            // carries and not a limit of this connection.
            QCOMPARE(raw.column("PRAGMA journal_mode"), QStringList({"delete"}));
            QCOMPARE(raw.column("SELECT status FROM pins"), QStringList({"pinned"}));
        }
        // Where shared memory works, the same file goes over to WAL.
        wait(openAppDatabase());
        closeAppDatabaseForTesting();
        QCOMPARE(RawDb(databasePath()).column("PRAGMA journal_mode"), QStringList({"wal"}));
    }

    void fromMap_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("pinnedAt");
        // The three fields a pin cannot do without. row() appends the optional ones, so each of
        // those fragments starts with its own comma.
        const QString base = R"("nft_id":"item:1","asset_url":"u","cid":"c")";
        auto row = [&](const QString &rest) { return "{" + base + rest + "}"; };
        QTest::newRow("pinned with micros") << row(R"(,"pinned_at":"2024-03-05T14:07:09.123456","status":"pinned")")
                                            << false << int(PinStatus::pinned) << "2024-03-05T14:07:09.123456";
        QTest::newRow("error") << row(R"(,"pinned_at":null,"status":"error","error_message":"x")") << false
                               << int(PinStatus::error) << "";
        // Status texts must match exactly. Other words, a different case and null read as pending
        // instead of raising an error.
        QTest::newRow("upper case status") << row(R"(,"status":"PINNED")") << false << int(PinStatus::pending) << "";
        QTest::newRow("unknown status") << row(R"(,"status":"pinning")") << false << int(PinStatus::pending) << "";
        QTest::newRow("null status") << row(R"(,"status":null)") << false << int(PinStatus::pending) << "";
        // A date that does not parse is dropped, but the status beside it stays pinned.
        QTest::newRow("bad date") << row(R"(,"pinned_at":"yesterday","status":"pinned")") << false
                                  << int(PinStatus::pinned) << "";
        // A space between date and time is accepted on reading and comes back as the letter T.
        QTest::newRow("space separator") << row(R"(,"pinned_at":"2024-03-05 14:07:09.123","status":"pinned")")
                                         << false << int(PinStatus::pinned) << "2024-03-05T14:07:09.123";
        // The Z is kept, so a UTC time does not turn into a local one, and the missing
        // milliseconds are written as .000.
        QTest::newRow("utc") << row(R"(,"pinned_at":"2024-03-05T14:07:09Z","status":"pinned")") << false
                             << int(PinStatus::pinned) << "2024-03-05T14:07:09.000Z";
        // A required field that is missing, of the wrong type or null raises an error. The status
        // and date in these three rows are fillers, as the case returns before it compares them.
        QTest::newRow("missing cid") << R"({"nft_id":"a","asset_url":"u"})" << true << 0 << "";
        QTest::newRow("numeric nft_id") << R"({"nft_id":1,"asset_url":"u","cid":"c"})" << true << 0 << "";
        QTest::newRow("null asset_url") << R"({"nft_id":"a","asset_url":null,"cid":"c"})" << true << 0 << "";
    }

    // Parses the JSON text of the row and checks the resulting pin, or the exception. Good rows
    // also go through toMap() and back, which must give an equal pin.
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
        // A pin without a date compares as an empty text, which is how the table of rows marks "no
        // date".
        QCOMPARE(pin.pinnedAt ? pin.pinnedAt->toText() : QString(), pinnedAt);
        // A row read back writes the same map.
        QCOMPARE(Pin::fromMap(pin.toMap()), pin);
    }

    void toMapOrderAndNulls()
    {
        Pin pin = pendingPin("variant:v", "https://cdn/v.png", "bafyV");
        const auto map = pin.toMap();
        // Comparing the dumped text checks the order of the keys along with the values, and that
        // absent fields are written as null instead of being left out.
        QCOMPARE(QString::fromStdString(map.dump()),
                 QStringLiteral(R"({"nft_id":"variant:v","asset_url":"https://cdn/v.png","cid":"bafyV",)"
                                R"("pinned_at":null,"status":"pending","error_message":null,"source":null,)"
                                R"("source_note":null})"));
        // The round trip is made with source and note filled in, since a pin with nulls there
        // could not show that they are carried over.
        pin.status = PinStatus::pinned;
        pin.source = PinSource::network;
        pin.sourceNote = QStringLiteral("HTTP 404");
        QCOMPARE(Pin::fromMap(pin.toMap()), pin);
    }

    void dateTimeText()
    {
        DateTime t;
        t.value = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::LocalTime);
        QCOMPARE(t.toText(), QStringLiteral("2024-03-05T14:07:09.123"));
        // microsecond holds the three digits after the milliseconds, not the whole fraction: 123
        // ms and 456 give .123456. At 0 the text stops after the milliseconds.
        t.microsecond = 456;
        QCOMPARE(t.toText(), QStringLiteral("2024-03-05T14:07:09.123456"));
        // Checks the padding: year 987 becomes 0987 and 6 ms becomes 006, so the parts keep their
        // width.
        t.value = QDateTime(QDate(987, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime);
        t.microsecond = 0;
        QCOMPARE(t.toText(), QStringLiteral("0987-01-02T03:04:05.006"));
        const auto now = DateTime::now().toText();
        // The last three digits are optional in the pattern, because the current time can fall on
        // a full millisecond.
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)").match(now).hasMatch(),
                 qPrintable(now));
    }
};

// Runs the cases under a QCoreApplication without a GUI; the event loop and applicationFilePath()
// used above depend on it. The .moc include is needed because the Q_OBJECT class is defined in a
// source file, not in a header.
QTEST_GUILESS_MAIN(TestPinStore)
#include "tst_pin_store.moc"
