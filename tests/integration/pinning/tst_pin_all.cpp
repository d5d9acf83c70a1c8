#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QTemporaryDir>
#include <QSet>
#include <QElapsedTimer>
#include <QDir>
#include <QScopedValueRollback>

#include <memory>

#include "test_support.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "store/sqlite_statement.h"
#include "support/pin_peers.h"
#include "support/test_support.h"

#include <sqlite3.h>

using namespace kolvex;
using namespace kolvex::test;

namespace {

struct RunResult {
    QList<PinProgress> events;
};

// Listens to a run; stops listening (destroys the stream) after stopAfter events when given.
QCoro::Task<QList<PinProgress>> listen(PinService &service, std::function<bool()> shouldCancel, int stopAfter = -1,
                                       std::optional<QSet<QString>> onlyKeys = std::nullopt)
{
    QList<PinProgress> events;
    auto stream = service.pinAllPendingWithProgress(std::move(shouldCancel), std::move(onlyKeys));
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        events.append(*it);
        if (events.size() == stopAfter)
            break;
    }
    co_return events;
}

// Listens to a run and calls onEvent with each event as it comes, before asking for the next.
QCoro::Task<QList<PinProgress>> listenProbing(PinService &service, std::function<bool()> shouldCancel,
                                              std::function<void(const PinProgress &)> onEvent)
{
    QList<PinProgress> events;
    auto stream = service.pinAllPendingWithProgress(std::move(shouldCancel));
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        events.append(*it);
        onEvent(*it);
    }
    co_return events;
}

QList<PinProgress> run(PinService &service, std::function<bool()> shouldCancel = [] { return false; },
                       int stopAfter = -1)
{
    return wait(listen(service, std::move(shouldCancel), stopAfter));
}

void addPending(PinService &service, const QStringList &urls)
{
    for (const QString &url : urls) {
        Pin pin;
        pin.nftId = QStringLiteral("item:") + url.section(u'/', -1);
        pin.assetUrl = url;
        wait(service.repository.upsert(pin));
    }
}

QList<PinStatus> statuses(PinService &service)
{
    QList<PinStatus> out;
    for (const Pin &p : wait(service.repository.getAll()))
        out << p.status;
    return out;
}

// The status of every row, ordered by URL, read from the file by a connection of its own: the
// run's event loop does not turn while a probe reads.
QStringList statusesInFile(const QString &dbPath)
{
    QStringList out;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(dbPath).constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT status FROM pins ORDER BY asset_url", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// The file names the daemon was asked to add, in order.
QStringList addedFiles(const KuboPeer &kubo)
{
    QStringList out;
    for (const auto &r : kubo.requests()) {
        const QJsonObject request = r.toObject();
        if (request["path"].toString() != u"/api/v0/add")
            continue;
        for (const auto &file : request["files"].toArray())
            out << file.toObject()["fileName"].toString();
    }
    return out;
}

// Holds the daemon's k-th add until the CDN has had the request after it (the next asset's
// download), and the last asset's add not at all: the next download overlaps the add by
// construction, however loaded the machine. An add held for 30 s opens anyway, so a run that never
// fetches ahead fails its checks instead of hanging.
class AddGate {
public:
    explicit AddGate(int assets) : m_assets(assets)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    QString env() const { return QStringLiteral("FAKE_KUBO_ADD_GATE=") + m_dir.path(); }
    void watch(const CdnPeer &cdn)
    {
        m_cdn = &cdn;
        m_clock.start();
        m_timer.start();
    }

private:
    void tick()
    {
        const int fetched = int(m_cdn->requests().size());
        for (int k = 1; k <= m_assets; ++k) {
            if (m_opened.contains(k) || !(fetched > k || k == m_assets || m_clock.hasExpired(30000)))
                continue;
            QFile gate(m_dir.filePath(QString::number(k)));
            if (gate.open(QIODevice::WriteOnly))
                m_opened.insert(k);
        }
    }

    int m_assets;
    QTemporaryDir m_dir;
    QTimer m_timer;
    QElapsedTimer m_clock;
    const CdnPeer *m_cdn = nullptr;
    QSet<int> m_opened;
};

// Lets the daemon's k-th add through (FAKE_KUBO_ADD_GATE).
void openGate(const QTemporaryDir &gates, int k)
{
    QFile gate(gates.filePath(QString::number(k)));
    QVERIFY(gate.open(QIODevice::WriteOnly));
}

// A daemon that holds every add until the test lets it through (openGate), a CDN, and a pin
// service over a fresh app database with adds adds at the node at once.
struct HeldAdds {
    explicit HeldAdds(int adds)
    {
        if (kubo.ready() && cdn.ready()) {
            service = std::make_unique<PinService>(*wait(openAppDatabase()), kubo.apiUrl());
            service->addsInFlight = adds;
        }
    }
    bool ready() const { return service != nullptr; }
    void open(int k) const { openGate(gates, k); }

    TempHome home;
    QTemporaryDir gates;
    KuboPeer kubo{{QStringLiteral("FAKE_KUBO_ADD_GATE=") + gates.path()}};
    CdnPeer cdn;
    std::unique_ptr<PinService> service;
};

QStringList gets(const QStringList &targets)
{
    QStringList out;
    for (const QString &target : targets)
        out << QStringLiteral("GET ") + target;
    return out;
}

// Downloads run side by side and reach the CDN in any order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

}  // namespace

class TestPinAll : public QObject {
    Q_OBJECT

private slots:
    void pinsEveryPendingRowInOrder()
    {
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        addPending(service, {cdn.url("/1.png"), cdn.url("/2.png"), cdn.url("/3.png")});
        // Rows that are not pending are not part of the run.
        addPending(service, {cdn.url("/pinned.png"), cdn.url("/failed.png")});
        wait(service.repository.updateStatus("item:pinned.png", cdn.url("/pinned.png"), PinStatus::pinned));
        wait(service.repository.updateError("item:failed.png", cdn.url("/failed.png"), "old"));

        const auto events = run(service);
        QCOMPARE(events.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(events[i].completed, i + 1);
            QCOMPARE(events[i].total, 3);
            QCOMPARE(events[i].pin.assetUrl, cdn.url(QStringLiteral("/%1.png").arg(i + 1)));
            QCOMPARE(events[i].pin.status, PinStatus::pinned);
            QVERIFY(kubo.pins().contains(events[i].pin.cid));
        }
        QCOMPARE(cdn.requests().size(), 3);
        QVERIFY(run(service).isEmpty());  // nothing pending any more
    }

    // Rows another account left pending are not this collection's: not fetched, not reported,
    // not counted, left as they are.
    void onlyTheCollectionsRows()
    {
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        addPending(service, {cdn.url("/mine-1.png"), cdn.url("/theirs.png"), cdn.url("/mine-2.png")});
        const QSet<QString> mine{pinKey("item:mine-1.png", cdn.url("/mine-1.png")),
                                 pinKey("item:mine-2.png", cdn.url("/mine-2.png"))};
        const auto events = wait(listen(service, [] { return false; }, -1, mine));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].total, 2);
        QCOMPARE(events[1].pin.assetUrl, cdn.url("/mine-2.png"));
        QCOMPARE(statuses(service), (QList<PinStatus>{PinStatus::pinned, PinStatus::pending, PinStatus::pinned}));
        QCOMPARE(cdn.requests().size(), 2);
    }

    // An asset whose own download fails is recorded as its row's error and the run goes on to the
    // rest. A CDN that sends half a body and then nothing is ended by the receive time limit
    // instead of a run that hangs. (These rows name no CID: there is no network fetch to fall
    // back on.)
    void goesOnPastAnAssetsOwnFailure_data()
    {
        QTest::addColumn<QString>("failing");  // path and query of the second row
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("missing on the CDN") << "/2.png?status=404" << "status 404";
        QTest::newRow("half a body, then a stall")
            << "/2.png?size=8192&stallAfter=4096" << "HttpException [receive timeout]: no data received for 500 ms";
        QTest::newRow("a web page") << "/2.png?type=text/html" << "web page";
    }
    void goesOnPastAnAssetsOwnFailure()
    {
        QFETCH(QString, failing);
        QFETCH(QString, errorPart);
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl(), std::chrono::seconds(10), std::chrono::milliseconds(500));
        service.networkFetch.enabled = false;
        addPending(service, {cdn.url("/1.png"), cdn.url(failing), cdn.url("/3.png")});
        const auto events = run(service);
        QCOMPARE(events.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(events[i].completed, i + 1);
            QCOMPARE(events[i].total, 3);
        }
        QCOMPARE(events[1].pin.status, PinStatus::error);
        QVERIFY2(events[1].pin.errorMessage->contains(errorPart), qPrintable(*events[1].pin.errorMessage));
        QCOMPARE(statuses(service), (QList<PinStatus>{PinStatus::pinned, PinStatus::error, PinStatus::pinned}));
        QCOMPARE(kubo.pins(), (QSet<QString>{events[0].pin.cid, events[2].pin.cid}));
        QVERIFY(run(service).isEmpty());  // an error row is not pending: the next run leaves it
    }

    // A failure of the node itself would fail every asset after it: the run ends at the first,
    // recorded in its row, and the rest stay pending (also those whose adds were at the node and
    // failed the same way).
    void nodeFailureEndsTheRun_data()
    {
        QTest::addColumn<QStringList>("kuboEnv");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("the node refuses adds") << QStringList{"FAKE_KUBO_ADD_STATUS=500"} << "status 500";
        QTest::newRow("the node's disk is full") << QStringList{"FAKE_KUBO_DISK_FULL=1"} << "no space left on device";
    }
    void nodeFailureEndsTheRun()
    {
        QFETCH(QStringList, kuboEnv);
        QFETCH(QString, errorPart);
        TempHome home;
        KuboPeer kubo(kuboEnv);
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        addPending(service, {cdn.url("/1.png"), cdn.url("/2.png"), cdn.url("/3.png"), cdn.url("/4.png")});
        const auto events = run(service);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].total, 4);
        QVERIFY2(events[0].pin.errorMessage->contains(errorPart), qPrintable(*events[0].pin.errorMessage));
        QCOMPARE(statuses(service),
                 (QList<PinStatus>{PinStatus::error, PinStatus::pending, PinStatus::pending, PinStatus::pending}));
        QVERIFY(kubo.pins().isEmpty());
    }

    // No daemon at all: nothing is blamed on the asset; the run ends with the refused connection
    // and every row stays pending.
    void noDaemonLeavesEveryRowPending()
    {
        TempHome home;
        CdnPeer cdn;
        QVERIFY(cdn.ready());
        PinService service(*wait(openAppDatabase()), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
        addPending(service, {cdn.url("/1.png"), cdn.url("/2.png"), cdn.url("/3.png")});
        try {
            const auto events = run(service);
            QFAIL(qPrintable(QStringLiteral("the run ended without an error after %1 events").arg(events.size())));
        } catch (const NodeError &e) {
            QVERIFY2(e.refused(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"Connection refused"), qPrintable(e.message()));
        }
        QCOMPARE(statuses(service), (QList<PinStatus>{PinStatus::pending, PinStatus::pending, PinStatus::pending}));
    }

    // The daemon SIGKILLed while adds are at it: the adds it cut say nothing of their assets, so
    // their rows stay pending, as does every row after; the run ends with the node's error.
    void daemonKilledMidRun()
    {
        HeldAdds held(2);
        QVERIFY(held.ready());
        held.open(1);
        KuboPeer &kubo = held.kubo;
        CdnPeer &cdn = held.cdn;
        PinService &service = *held.service;
        // Row 2 comes late, so row 1's add is the daemon's first.
        addPending(service, {cdn.url("/1.png"), cdn.url("/2.png?delay=300"), cdn.url("/3.png"), cdn.url("/4.png"),
                             cdn.url("/5.png")});
        QList<PinProgress> events;
        bool raised = false;
        try {
            wait(listenProbing(service, [] { return false; }, [&](const PinProgress &event) {
                events.append(event);
                if (event.completed != 1)
                    return;
                // Rows 2 and 3 are at the daemon, held there.
                QVERIFY(QTest::qWaitFor([&] { return addedFiles(kubo).size() == 3; }, 10000));
                kubo.kill();
            }));
        } catch (const NodeError &e) {
            raised = !e.answered();
        }
        QVERIFY(raised);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].pin.status, PinStatus::pinned);
        QCOMPARE(statuses(service), (QList<PinStatus>{PinStatus::pinned, PinStatus::pending, PinStatus::pending,
                                                      PinStatus::pending, PinStatus::pending}));
        QCOMPARE(sorted(addedFiles(kubo)), (QStringList{"1.png", "2.png", "3.png"}));
    }

    // Adds at the node when the run is cancelled finish and are recorded, each with its event;
    // the rows after them are never added and stay pending, a failed download among them too.
    void cancelRecordsTheAddsInFlight()
    {
        HeldAdds held(2);
        QVERIFY(held.ready());
        held.open(1);
        KuboPeer &kubo = held.kubo;
        CdnPeer &cdn = held.cdn;
        PinService &service = *held.service;
        addPending(service, {cdn.url("/1.png"), cdn.url("/2.png?delay=300"), cdn.url("/3.png"),
                             cdn.url("/4.png?status=404"), cdn.url("/5.png")});
        bool cancel = false;
        const auto events = wait(listenProbing(service, [&] { return cancel; }, [&](const PinProgress &event) {
            if (event.completed != 1)
                return;
            QVERIFY(QTest::qWaitFor([&] { return addedFiles(kubo).size() == 3; }, 10000));
            cancel = true;
            held.open(2);
            held.open(3);
        }));
        QCOMPARE(events.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(events[i].completed, i + 1);
            QCOMPARE(events[i].total, 5);
            QCOMPARE(events[i].pin.status, PinStatus::pinned);
        }
        QTest::qWait(200);  // an add that should not come has no event to wait on
        QCOMPARE(statuses(service), (QList<PinStatus>{PinStatus::pinned, PinStatus::pinned, PinStatus::pinned,
                                                      PinStatus::pending, PinStatus::pending}));
        QCOMPARE(sorted(addedFiles(kubo)), (QStringList{"1.png", "2.png", "3.png"}));
        QCOMPARE(kubo.pins().size(), 3);
    }

    // Adds that end out of order (the daemon lets the last one through first) are still written
    // row by row: at each event only the rows up to it are pinned in the file.
    void addsEndingOutOfOrderAreWrittenInOrder()
    {
        HeldAdds held(3);
        QVERIFY(held.ready());
        KuboPeer &kubo = held.kubo;
        CdnPeer &cdn = held.cdn;
        PinService &service = *held.service;
        // Later rows come later, so the adds reach the daemon in row order.
        const QStringList urls{cdn.url("/1.png"), cdn.url("/2.png?delay=100"), cdn.url("/3.png?delay=200")};
        addPending(service, urls);
        const QString dbPath = held.home.file(".kolvex-ipfs/kolvex_ipfs.db");
        // Once all three are at the daemon: the third goes through first, then the second, then
        // the first. (The daemon pins an add as it takes it: its pin list cannot tell which ended.)
        QTimer opener;
        opener.setInterval(10);
        int opened = 0;
        QElapsedTimer sinceOpened;
        QObject::connect(&opener, &QTimer::timeout, [&] {
            if (opened == 3 || addedFiles(kubo).size() < 3 || (opened > 0 && sinceOpened.elapsed() < 300))
                return;
            held.open(3 - opened);
            ++opened;
            sinceOpened.start();
        });
        opener.start();
        QList<QStringList> rowsAt;
        QList<int> openedAt;
        const auto events = wait(listenProbing(service, [] { return false; }, [&](const PinProgress &) {
            rowsAt << statusesInFile(dbPath);
            openedAt << opened;
        }));
        QCOMPARE(events.size(), 3);
        QCOMPARE(openedAt[0], 3);  // the first row's add was the last let through
        QCOMPARE(rowsAt[0], (QStringList{"pinned", "pending", "pending"}));
        QCOMPARE(rowsAt[1], (QStringList{"pinned", "pinned", "pending"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(events[i].pin.assetUrl, urls[i]);
    }

    void cancelAndEmptyTable()
    {
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        QVERIFY(run(service).isEmpty());  // empty table

        addPending(service, {cdn.url("/1.png"), cdn.url("/2.png"), cdn.url("/3.png")});
        int asked = 0;
        QVERIFY(run(service, [&] { ++asked; return true; }).isEmpty());
        QCOMPARE(asked, 1);
        QVERIFY(cdn.requests().isEmpty());
        QCOMPARE(statuses(service), (QList<PinStatus>{PinStatus::pending, PinStatus::pending, PinStatus::pending}));

        // Asked before every row's turn until it holds: cancelling after the first event ends the
        // run there, with the adds then at the node recorded (cancelRecordsTheAddsInFlight says
        // which): every row pinned has its event, and the node holds nothing else.
        asked = 0;
        const auto events = run(service, [&] { return ++asked > 1; });
        QCOMPARE(asked, 2);
        QVERIFY(!events.isEmpty());
        const QList<PinStatus> after = statuses(service);
        QCOMPARE(after.count(PinStatus::pinned), events.size());
        QCOMPARE(after.count(PinStatus::pending), 3 - events.size());
        QCOMPARE(kubo.pins().size(), events.size());
    }

    // A listener that stops ends the run: no add starts after it. Adds already at the node land
    // there unrecorded (nothing is left to record them): their rows stay pending, and the next
    // run adds the same bytes again.
    void listenerStopping()
    {
        HeldAdds held(2);
        QVERIFY(held.ready());
        held.open(1);
        KuboPeer &kubo = held.kubo;
        CdnPeer &cdn = held.cdn;
        PinService &service = *held.service;
        addPending(service, {cdn.url("/1.png"), cdn.url("/2.png?delay=300"), cdn.url("/3.png"), cdn.url("/4.png")});
        // The first event, then (rows 2 and 3 at the daemon, held there) the stream is dropped.
        auto listenOnce = [&]() -> QCoro::Task<bool> {
            auto stream = service.pinAllPendingWithProgress([] { return false; });
            auto it = co_await stream.begin();
            co_return it != stream.end() && QTest::qWaitFor([&] { return addedFiles(kubo).size() == 3; }, 10000);
        };
        QVERIFY(wait(listenOnce()));
        held.open(2);
        held.open(3);
        QVERIFY(QTest::qWaitFor([&] { return kubo.pins().size() == 3; }, 10000));
        QTest::qWait(200);
        QCOMPARE(sorted(cdn.requests()), gets({"/1.png", "/2.png?delay=300", "/3.png", "/4.png"}));
        QCOMPARE(sorted(addedFiles(kubo)), (QStringList{"1.png", "2.png", "3.png"}));
        QCOMPARE(statuses(service),
                 (QList<PinStatus>{PinStatus::pinned, PinStatus::pending, PinStatus::pending, PinStatus::pending}));
    }

    // The daemon holds every add back until the next asset's download came (AddGate), so the
    // next assets' downloads happen during it. Each event comes in order with its own row read
    // back, while the rows fetched (and added) ahead are not written before their turn.
    void downloadsRunAheadOfTheAdd()
    {
        TempHome home;
        const QStringList paths{"/1.png", "/2.png", "/3.png", "/4.png"};
        AddGate gate(int(paths.size()));
        KuboPeer kubo({gate.env()});
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        gate.watch(cdn);
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        QStringList urls;
        for (const QString &path : paths)
            urls << cdn.url(path);
        addPending(service, urls);
        const QString dbPath = home.file(".kolvex-ipfs/kolvex_ipfs.db");

        QList<QStringList> requestsAt;
        QList<QStringList> rowsAt;
        QList<QStringList> addedAt;
        const auto events = wait(listenProbing(service, [] { return false; }, [&](const PinProgress &) {
            requestsAt << cdn.requests();
            rowsAt << statusesInFile(dbPath);
            addedAt << addedFiles(kubo);
        }));

        QCOMPARE(events.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(events[i].completed, i + 1);
            QCOMPARE(events[i].total, 4);
            QCOMPARE(events[i].pin.assetUrl, urls[i]);
            QCOMPARE(events[i].pin.status, PinStatus::pinned);
            QVERIFY(kubo.pins().contains(events[i].pin.cid));
            // Every asset is fetched already (four are fewer than the run keeps in flight); only
            // the attempted rows changed, and they were added.
            QCOMPARE(sorted(requestsAt[i]), gets(paths));
            QStringList rows;
            for (int k = 0; k < 4; ++k)
                rows << (k <= i ? "pinned" : "pending");
            QCOMPARE(rowsAt[i], rows);
            for (int k = 0; k <= i; ++k)
                QVERIFY(addedAt[i].contains(QStringLiteral("%1.png").arg(k + 1)));
        }
    }

    // More rows than the run keeps in flight: no more than its share of downloads goes out ahead
    // of the row in turn, and the rest follow as rows are done.
    void downloadsAheadStayWithinTheShare()
    {
        TempHome home;
        KuboPeer kubo({QStringLiteral("FAKE_KUBO_ADD_DELAY_MS=200")});
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        QStringList urls;
        for (int i = 1; i <= 12; ++i)
            urls << cdn.url(QStringLiteral("/%1.png").arg(i));
        addPending(service, urls);
        QList<int> requestsAt;
        const auto events = wait(listenProbing(service, [] { return false; },
                                               [&](const PinProgress &) { requestsAt << int(cdn.requests().size()); }));
        QCOMPARE(events.size(), 12);
        // The row in turn, its share of downloads beside it, the rows whose adds are at the node
        // and the one whose add just ended.
        const int most = service.downloadsPerHost + service.addsInFlight + 1;
        for (int i = 0; i < 12; ++i)
            QVERIFY2(requestsAt[i] <= std::min(12, i + 1 + most), qPrintable(QString::number(requestsAt[i])));
        QVERIFY2(requestsAt[0] >= 2, "the downloads did not run ahead");
        QCOMPARE(cdn.requests().size(), 12);
        QCOMPARE(addedFiles(kubo).size(), 12);
    }

    // A CDN that sheds load (429 with Retry-After) gets the asset asked again after the pause; one
    // that keeps saying so fails the asset with the same text as any other refusal.
    void busyCdnIsAskedAgainAfterItsPause()
    {
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        addPending(service, {cdn.url("/1.png"), cdn.url("/2.png?busy=1&retryAfter=1"), cdn.url("/3.png")});
        const auto events = run(service);
        QCOMPARE(events.size(), 3);
        QCOMPARE(statuses(service), (QList<PinStatus>{PinStatus::pinned, PinStatus::pinned, PinStatus::pinned}));
        QCOMPARE(cdn.requests().count(QStringLiteral("GET /2.png?busy=1&retryAfter=1")), 2);

        addPending(service, {cdn.url("/4.png?busy=9&retryAfter=0")});
        const auto refused = run(service);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0].pin.status, PinStatus::error);
        QVERIFY2(refused[0].pin.errorMessage->startsWith(u"HttpException [bad response]: status 429"),
                 qPrintable(*refused[0].pin.errorMessage));
        QCOMPARE(cdn.requests().count(QStringLiteral("GET /4.png?busy=9&retryAfter=0")), PinService::kDownloadAttempts);
    }

    // A download fetched ahead is recorded only in its row's turn, a failed one too; when the
    // node fails, the rows fetched ahead stay pending and the node holds nothing of theirs.
    // (Every row here is fetched at the start: fewer than the run keeps in flight. Cancelled and
    // stopped runs: cancelRecordsTheAddsInFlight, listenerStopping.)
    void prefetchedDownloadIsOnlyRecordedInItsTurn_data()
    {
        QTest::addColumn<QStringList>("kuboEnv");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("eventCount");
        QTest::addColumn<QStringList>("rowsAtFirstEvent");
        QTest::addColumn<QStringList>("rowsAtEnd");
        QTest::addColumn<QStringList>("fetched");

        // Every add is held until the next download came (AddGate).
        const QStringList slowAdd{};
        const QStringList failingAdd{"FAKE_KUBO_ADD_STATUS=500"};
        QTest::newRow("add fails, next download fetched")
            << failingAdd << QStringList{"/1.png", "/2.png", "/3.png"} << 1
            << QStringList{"error", "pending", "pending"} << QStringList{"error", "pending", "pending"}
            << gets({"/1.png", "/2.png", "/3.png"});
        QTest::newRow("add fails, next download failed too")
            << failingAdd << QStringList{"/1.png", "/2.png?status=404", "/3.png"} << 1
            << QStringList{"error", "pending", "pending"} << QStringList{"error", "pending", "pending"}
            << gets({"/1.png", "/2.png?status=404", "/3.png"});
        QTest::newRow("download fails in its turn")
            << slowAdd << QStringList{"/1.png", "/2.png?status=404", "/3.png", "/4.png"} << 4
            << QStringList{"pinned", "pending", "pending", "pending"}
            << QStringList{"pinned", "error", "pinned", "pinned"} << gets({"/1.png", "/2.png?status=404", "/3.png", "/4.png"});
    }

    void prefetchedDownloadIsOnlyRecordedInItsTurn()
    {
        QFETCH(QStringList, kuboEnv);
        QFETCH(QStringList, paths);
        QFETCH(int, eventCount);
        QFETCH(QStringList, rowsAtFirstEvent);
        QFETCH(QStringList, rowsAtEnd);
        QFETCH(QStringList, fetched);

        TempHome home;
        AddGate gate(int(paths.size()));
        KuboPeer kubo(kuboEnv + QStringList{gate.env()});
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        gate.watch(cdn);
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        QStringList urls;
        for (const QString &path : paths)
            urls << cdn.url(path);
        addPending(service, urls);
        const QString dbPath = home.file(".kolvex-ipfs/kolvex_ipfs.db");

        QList<QStringList> rowsAt;
        const auto events = wait(listenProbing(service, [] { return false; }, [&](const PinProgress &) {
            rowsAt << statusesInFile(dbPath);
        }));
        QCOMPARE(events.size(), eventCount);
        for (int i = 0; i < eventCount; ++i) {
            QCOMPARE(events[i].completed, i + 1);
            QCOMPARE(events[i].total, paths.size());
            QCOMPARE(events[i].pin.assetUrl, urls[i]);
        }
        QCOMPARE(rowsAt.value(0), rowsAtFirstEvent);
        // A dropped download may still be on its way: give it time to land wrongly.
        QTest::qWait(200);
        QCOMPARE(statusesInFile(dbPath), rowsAtEnd);
        QCOMPARE(sorted(cdn.requests()), sorted(fetched));
        // What the node holds is exactly the pinned rows' CIDs.
        QSet<QString> pinnedCids;
        for (const PinProgress &event : events) {
            if (event.pin.status == PinStatus::pinned)
                pinnedCids.insert(event.pin.cid);
        }
        QCOMPARE(kubo.pins(), pinnedCids);
    }

    void deletedRowCountsWithoutAnEvent()
    {
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        addPending(service, {cdn.url("/1.png"), cdn.url("/2.png"), cdn.url("/3.png")});
        const QByteArray dbPath = QFile::encodeName(home.file(".kolvex-ipfs/kolvex_ipfs.db"));
        int asked = 0;
        // Before the second asset, another writer deletes its row.
        const auto events = run(service, [&] {
            if (++asked == 2) {
                sqlite3 *db = nullptr;
                sqlite3_open(dbPath.constData(), &db);
                sqlite3_busy_timeout(db, 5000);
                sqlite3_exec(db, "DELETE FROM pins WHERE nft_id = 'item:2.png'", nullptr, nullptr, nullptr);
                sqlite3_close(db);
            }
            return false;
        });
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].completed, 1);
        QCOMPARE(events[1].completed, 3);
        QCOMPARE(events[1].total, 3);
        QCOMPARE(events[1].pin.nftId, QStringLiteral("item:3.png"));
    }

    void databaseFailureEndsTheStream()
    {
        TempHome home;
        Database *database = wait(openAppDatabase());
        PinService service(*database);
        addPending(service, {QStringLiteral("https://cdn/a.png")});
        // The pin table is gone: the run's first read fails.
        auto dropTable = [](sqlite3 *c) { exec(c, "DROP TABLE pins"); };
        wait(database->run(std::move(dropTable)));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run(service));
    }
};

QTEST_GUILESS_MAIN(TestPinAll)
#include "tst_pin_all.moc"
