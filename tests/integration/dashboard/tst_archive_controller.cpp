/*
 * Runs the archive controller through a whole dashboard: list feeds supply the sets, a fake CDN
 * the images, a fake daemon holds the blocks, and a database under a temporary home keeps the
 * rows. Each test starts with the STACK macro, which pins five assets and leaves the result in
 * m_stack; it then disturbs the node, the folder or the disk, awaits one controller task and
 * compares toasts, log, database rows and exported files. cleanup() drops the stack, so the next
 * test begins with fresh daemons, while the output directory is shared and each export therefore
 * uses a folder name of its own.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QtTest>

#include "dashboard/archive_controller.h"
#include "archive/car_file.h"
#include "config/project_registry.h"
#include "dashboard/dashboard_controller.h"
#include "ipfs/kubo_service.h"
#include "list_feed.h"
#include "pin_peers.h"
#include "pinning/pin_service.h"
#include "small_disk.h"
#include "store/database.h"
#include "test_support.h"
#include "util/log_book.h"
#include "util/logging.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

// Owner key of each asset in the fixture: v1 is large enough to be a DAG of several blocks, v4
// shows the same picture as v2 (one CID, one CAR file, two manifest rows).
const QStringList kVariants{"v1", "v2", "v3", "v4"};

// Reads the whole file into memory and returns the digest as lowercase hex, the form the
// manifest's sha256 is compared with. A file that cannot be opened gives an empty string.
QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

int countStatus(const QList<Pin> &pins, PinStatus status)
{
    return int(std::count_if(pins.begin(), pins.end(), [status](const Pin &p) { return p.status == status; }));
}

}  // namespace

class TestArchiveController : public QObject {
    Q_OBJECT

    // One collection, pinned, on a daemon of its own (tests change its blocks).
    struct Stack {
        // Members are destroyed from the last to the first, so the controller goes before the
        // daemon wrapper and the pin service it holds plain pointers to, and the fake peers go
        // after everything that talks to them.
        std::unique_ptr<KuboPeer> kubo;
        std::unique_ptr<CdnPeer> cdn;
        std::unique_ptr<TempHome> home;
        std::unique_ptr<PinService> service;
        std::unique_ptr<KuboService> daemon;
        // Plain pointers for changing the lists later; the feeds themselves are owned by the
        // controller and end with it.
        QList<ListFeed *> feeds;
        std::unique_ptr<DashboardController> controller;
        QStringList toasts;

        ArchiveController *archive() const { return controller->archive(); }
        // Reads the rows from the database, whereas row() looks at the controller's copy in
        // memory. Tests that compare the two prove that a change reached both.
        QList<Pin> table() const { return wait(service->repository.getAll()); }
        Pin row(const QString &variant) const
        {
            // Matches the owner key, so "v3" finds "variant:v3". An unknown variant gives a
            // default Pin instead of a failure.
            for (const Pin &pin : controller->pins()) {
                if (pin.nftId == QStringLiteral("variant:") + variant)
                    return pin;
            }
            return {};
        }
        int requestsTo(const QString &path) const
        {
            int n = 0;
            for (const auto &r : kubo->requests())
                n += r.toObject().value("path").toString() == path ? 1 : 0;
            return n;
        }
    };

    std::unique_ptr<Stack> m_stack;
    QTemporaryDir m_out;

    static SetDocument set(const QString &id, const QString &itemId, const CdnPeer &cdn, const QStringList &variants)
    {
        SetDocument doc;
        doc.id = id;
        doc.title = "Set " + id;
        ItemDocument item;
        item.itemId = itemId;
        item.title = "Space Cat";
        doc.items = {item};
        for (const QString &v : variants) {
            VariantDocument variant;
            variant.variantId = v;
            variant.title = "Variant " + v;
            // v4 asks for v2's address with the same size: both get /s1/v2.png?size=4096 in set
            // s1, so the bytes and the resulting CID are the same. makeStack() checks this, as
            // every later count of four archives for five rows rests on it.
            const QString picture = v == u"v4" ? QStringLiteral("v2") : v;
            const QString size = v == u"v1" ? QStringLiteral("size=700000") : QStringLiteral("size=4096");
            variant.imageUrl = cdn.url(QStringLiteral("/%1/%2.png?%3").arg(id, picture, size));
            variant.imageCid = "bafy" + v;
            doc.variants.append(variant);
        }
        return doc;
    }

    // A pinned collection: project-0 holds v1..v4, project-1 holds w1.
    void makeStack(const QStringList &kuboEnv = {})
    {
        // The stack is built in a local and moved to m_stack only at the end, so a failed check on
        // the way destroys the half-built stack and leaves m_stack empty. Callers must go through
        // STACK, which notices that failure.
        auto s = std::make_unique<Stack>();
        s->kubo = std::make_unique<KuboPeer>(kuboEnv);
        QVERIFY2(s->kubo->ready(), qPrintable(s->kubo->failure()));
        s->cdn = std::make_unique<CdnPeer>();
        QVERIFY2(s->cdn->ready(), qPrintable(s->cdn->failure()));
        s->home = std::make_unique<TempHome>();
        s->service = std::make_unique<PinService>(*wait(openAppDatabase()), s->kubo->apiUrl(), std::chrono::seconds(5), std::chrono::seconds(20));
        // One read is completed before the controller exists, so that the database's first opening
        // does not run at the same time as another one.
        s->table();
        KuboServiceOptions o;
        o.apiPort = quint16(s->kubo->apiUrl().port());
        o.pollInterval = std::chrono::milliseconds(300);
        s->daemon = std::make_unique<KuboService>(o);
        wait(s->daemon->start());
        QCOMPARE(s->daemon->status(), KuboStatus::Ready);

        std::vector<std::unique_ptr<CollectionFeed>> feeds;
        for (int p = 0; p < 2; ++p) {
            auto feed = std::make_unique<ListFeed>(QStringLiteral("project-%1").arg(p));
            // The pointer has to be taken before the move on the next line, after which the local
            // no longer holds the feed.
            s->feeds.append(feed.get());
            feeds.push_back(std::move(feed));
        }
        DashboardOptions options;
        options.kuboService = s->daemon.get();
        s->controller = std::make_unique<DashboardController>(std::move(feeds), s->service.get(), "uid-1", options);
        // The lambda outlives this function, and s is moved from at its end, so it captures the
        // address of the Stack itself, which the move does not change.
        Stack *raw = s.get();
        connect(raw->controller->toaster(), &Toaster::changed, this, [raw] {
            if (raw->controller->toaster()->visible())
                raw->toasts << raw->controller->toaster()->message();
        });
        const SetDocument first = set("s1", "i1", *s->cdn, kVariants);
        s->feeds[0]->setSets({first});
        QList<OwnedPrint> prints;
        for (const QString &v : kVariants)
            prints.append(OwnedPrint{"i1", v});
        s->feeds[0]->setPrints(prints);
        s->feeds[1]->setSets({set("s2", "i2", *s->cdn, {"w1"})});
        s->feeds[1]->setPrints({OwnedPrint{"i2", "w1"}});
        s->controller->start();
        // Rows are counted by asset owner, not by CID: four variants of project-0 and one of
        // project-1 make 5, although v2 and v4 share their content.
        QVERIFY(waitUntil([&] { return raw->controller->pins().size() == 5; }, 20000));
        // Pin All acts on the fandom shown, so it runs once for each project. Project-0 is
        // selected again afterwards, because an export of the shown fandom alone depends on that
        // selection.
        wait(s->controller->pinAllTask());
        s->controller->selectFandom(1);
        wait(s->controller->pinAllTask());
        s->controller->selectFandom(0);
        QCOMPARE(countStatus(s->table(), PinStatus::pinned), 5);
        QCOMPARE(s->row("v2").cid, s->row("v4").cid);
        // Drops the toasts of the set-up runs, so that what a test finds in the list comes from
        // its own actions.
        s->toasts.clear();
        m_stack = std::move(s);
    }

// A failed QVERIFY returns only from the function it stands in, here makeStack(), and the test
// would go on with a null m_stack. The macro returns from the test as well. It takes variable
// arguments so that it can be used with no environment or with a braced list.
#define STACK(...)                       \
    do {                                 \
        makeStack(__VA_ARGS__);          \
        if (QTest::currentTestFailed())  \
            return;                      \
    } while (false)

    void answer(bool yes, QStringList *questions = nullptr)
    {
        ConfirmBroker *broker = m_stack->controller->confirmBroker();
        // Removes every earlier listener of this signal first. Without it, a test that calls
        // answer(false) and then answer(true) would have both lambdas answer the same question,
        // the old one first. The questions list is held by pointer and must live until the next
        // call of answer() or the last question.
        disconnect(broker, &ConfirmBroker::confirmRequested, nullptr, nullptr);
        connect(broker, &ConfirmBroker::confirmRequested, this,
                [broker, yes, questions](int id, const QString &title, const QString &text, const QString &,
                                         const QString &ok) {
                    if (questions)
                        *questions << title + " | " + text + " | " + ok;
                    broker->answerConfirm(id, yes);
                });
    }

    QStringList carFiles(const QString &folder) const
    {
        // Sorted by name, so a test that compares the list must sort its expected names too.
        return QDir(folder).entryList({"*.car"}, QDir::Files, QDir::Name);
    }

    // A manifest that is missing or cannot be parsed gives an empty array, so callers that rely on
    // its rows check the count themselves.
    QJsonArray manifestEntries(const QString &folder) const
    {
        QFile file(QDir(folder).filePath("manifest.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("entries").toArray();
    }

    // Every CAR file of the folder passes the archive check and matches its manifest row.
    void checkFolder(const QString &folder)
    {
        // Keyed by file name: rows that share a CAR file, such as those of v2 and v4, fold into
        // one entry. A CAR file without a manifest row finds an empty digest below and fails the
        // comparison.
        QHash<QString, QString> digests;
        for (const auto &e : manifestEntries(folder))
            digests.insert(e.toObject().value("carFile").toString(), e.toObject().value("sha256").toString());
        for (const QString &name : carFiles(folder)) {
            QString text;
            QTextStream out(&text);
            QVERIFY2(verifyCarFile(QDir(folder).filePath(name), out) == 0, qPrintable(text));
            QCOMPARE(digests.value(name), sha256Of(QDir(folder).filePath(name)));
        }
        // Temporary names may start with a dot, and such files are listed only with the Hidden
        // filter.
        QVERIFY(QDir(folder).entryList({"*.part", ".*.part"}, QDir::Files | QDir::Hidden).isEmpty());
    }

private slots:
    void initTestCase() { installLogHandler(); }

    void cleanup()
    {
        // Gives work still on the event loop a moment to finish while the service, the database
        // and the daemon it uses exist.
        QTest::qWait(50);
        m_stack.reset();
    }

    // The panel's size comes with the daemon's statistics; freeing space removes the blocks of
    // an unpinned asset only and says how much it freed.
    void storageAndFreeSpace()
    {
        STACK();
        Stack &s = *m_stack;
        // The size arrives some time after start-up, hence the wait. The limit is v1's own 700000
        // bytes, so it is passed only once the large image is counted.
        QVERIFY(waitUntil([&] { return s.daemon->repoSize() > 700000; }));
        QVERIFY2(s.daemon->repoSizeText().endsWith(" used"), qPrintable(s.daemon->repoSizeText()));

        // A copy, because the row changes with the unpin while its CID is still needed to find the
        // block file.
        const Pin v3 = s.row("v3");
        wait(s.controller->pinRun()->unpinPinTask(v3));
        QVERIFY(waitUntil([&] { return !s.kubo->pins().contains(v3.cid); }));
        const QString v3Block = QDir(s.kubo->repoPath()).filePath("blocks/" + v3.cid);
        // Unpinning leaves the block on disk. This is the precondition of the rest: there is
        // exactly one unneeded block for the collection to remove.
        QVERIFY(QFile::exists(v3Block));

        // Declined: nothing is removed.
        QStringList questions;
        answer(false, &questions);
        wait(s.archive()->freeSpaceTask());
        QCOMPARE(questions, QStringList{"Free space? | Remove blocks no pinned asset needs? Pinned assets are kept. | Free space"});
        QCOMPARE(s.requestsTo("/api/v0/repo/gc"), 0);

        answer(true);
        const qint64 before = s.daemon->repoSize();
        wait(s.archive()->freeSpaceTask());
        // Sizes are shown in decimal units: 4096 / 1000 = 4.096, rounded to 4.1.
        QCOMPARE(s.toasts.last(), QStringLiteral("Freed 4.1 kB."));  // the one 4096-byte block
        QVERIFY(!QFile::exists(v3Block));
        QVERIFY(waitUntil([&] { return s.daemon->repoSize() == before - 4096; }));
        QVERIFY(!s.archive()->running());

        // What stays pinned is whole: no row changed, none is handed back.
        QSignalSpy reloaded(s.archive(), &ArchiveController::pinsReloaded);
        // Five rows were pinned and v3 was unpinned above, so four are left to verify. The spy is
        // set up before the run, since a hand-back would be signalled during it.
        wait(s.archive()->verifyPinsTask());
        QCOMPARE(s.toasts.last(), QStringLiteral("All 4 pinned assets verified."));
        QCOMPARE(reloaded.count(), 0);
    }

    // Pin All, verify and export each log their start, each failure with its asset (owner key
    // and address, without the query where a signed address keeps its token) and reason, and
    // their end with counts and time: what "View logs" shows behind the toast and the banner.
    void runsLogWhatTheirToastsSum_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QStringList>("expected");  // patterns of the run's lines, in order
        // The fake CDN's port differs from run to run, so the pattern accepts any number. The dots
        // are escaped because the text is used as a regular expression.
        const QString cdn = QStringLiteral(R"(http://127\.0\.0\.1:\d+)");
        QTest::newRow("Pin All") << "pin all"
                                 << QStringList{R"(^\[Pin\] Pin All started$)",
                                                R"(^\[Pin\] Pin All: variant:x2 )" + cdn + R"(/s3/x2\.png: .*404)",
                                                R"(^\[Pin\] Pin All ended: 1 pinned, 1 failed, 0 left of 2, in \d+\.\d\d s$)"};
        QTest::newRow("verify") << "verify"
                                << QStringList{R"(^\[Archive\] Verify started: 5 pinned assets$)",
                                               R"(^\[Archive\] Verify: variant:v3 )" + cdn + R"(/s1/v3\.png: not pinned on this node$)",
                                               R"(^\[Archive\] Verify ended: 4 verified, 1 missing of 5, in \d+\.\d\d s$)"};
        QTest::newRow("export") << "export"
                                << QStringList{R"(^\[Archive\] Export started: 4 archives of every fandom to /)",
                                               R"(^\[Archive\] Export: variant:v1 )" + cdn + R"(/s1/v1\.png: the node's archive is not whole \(block )",
                                               R"(^\[Archive\] Export ended: 3 exported, 1 failed of 4, in \d+\.\d\d s$)"};
    }

    void runsLogWhatTheirToastsSum()
    {
        QFETCH(QString, run);
        QFETCH(QStringList, expected);
        STACK();
        Stack &s = *m_stack;
        if (run == u"pin all") {
            // A set bought since: x1 pins, x2's signed address is refused by the CDN.
            SetDocument bought;
            bought.id = "s3";
            bought.title = "Set s3";
            ItemDocument item;
            item.itemId = "i3";
            item.title = "Moon Dog";
            bought.items = {item};
            for (const QString &v : {QStringLiteral("x1"), QStringLiteral("x2")}) {
                VariantDocument variant;
                variant.variantId = v;
                variant.title = "Variant " + v;
                variant.imageUrl = s.cdn->url(v == u"x1" ? QStringLiteral("/s3/x1.png?size=4096")
                                                         : QStringLiteral("/s3/x2.png?status=404&token=s3cr3t"));
                variant.imageCid = "bafy" + v;  // no CID to look for among peers
                bought.variants.append(variant);
            }
            QList<OwnedPrint> prints;
            for (const QString &v : kVariants)
                prints.append(OwnedPrint{"i1", v});
            prints << OwnedPrint{"i3", "x1"} << OwnedPrint{"i3", "x2"};
            // setSets() and setPrints() replace the lists, so the first set and its prints are
            // given again with the new ones; otherwise v1 to v4 would leave the collection.
            s.feeds[0]->setSets({set("s1", "i1", *s.cdn, kVariants), bought});
            s.feeds[0]->setPrints(prints);
            // The log is shared by the whole program and already holds the Pin All runs of the
            // set-up. It is cleared directly before the run under test, here and in the other
            // branches. The new rows need no wait, because Pin All enqueues the collection before
            // it pins; v1 to v4 are pinned already, which leaves the 2 assets the expected end
            // line counts.
            appLog().clear();
            wait(s.controller->pinAllTask());
        } else if (run == u"verify") {
            // Removes the pin at the daemon directly, so the row still reads as pinned and only a
            // verification can find the difference.
            postAndWait(QUrl(s.kubo->apiUrl().toString() + "/api/v0/pin/rm?arg=" + s.row("v3").cid));
            appLog().clear();
            wait(s.archive()->verifyPinsTask());
        } else {
            // Block files are named by CID. An image of 4096 bytes is a single block and so its
            // own root; whatever is not the root of a row belongs to the large v1.
            QSet<QString> roots;
            for (const Pin &pin : s.table())
                roots.insert(pin.cid);
            QDir blocks(QDir(s.kubo->repoPath()).filePath("blocks"));
            for (const QString &name : blocks.entryList(QDir::Files)) {
                if (!roots.contains(name))
                    QVERIFY(blocks.remove(name));  // v1's leaves
            }
            appLog().clear();
            wait(s.archive()->exportArchiveTask(m_out.filePath("logged"), true));
        }
        const QStringList lines = appLog().lines();
        // The position only moves forward, so the patterns must match in the given order, with
        // other lines allowed between them. The step past each match keeps one line from
        // satisfying two patterns.
        qsizetype at = 0;
        for (const QString &pattern : expected) {
            const QRegularExpression line(pattern);
            QVERIFY(line.isValid());
            while (at < lines.size() && !line.match(lines.at(at)).hasMatch())
                ++at;
            QVERIFY2(at < lines.size(), qPrintable(pattern + " not in:\n" + lines.join('\n')));
            ++at;
        }
        QVERIFY2(!appLog().text().contains("s3cr3t"), qPrintable(appLog().text()));
    }

    void aNodeWithoutTheCallSaysSo()
    {
        // The fake daemon refuses the two listed calls. The stack can still be built, as pinning
        // needs neither of them.
        STACK({"FAKE_KUBO_UNSUPPORTED=repo/gc,dag/export"});
        Stack &s = *m_stack;
        answer(true);
        wait(s.archive()->freeSpaceTask());
        QCOMPARE(s.toasts.last(), QStringLiteral("Free space failed: This IPFS node does not support freeing space (repo/gc)"));

        const QString folder = m_out.filePath("unsupported");
        wait(s.archive()->exportArchiveTask(folder, true));
        // The total is 4 for five rows, since an archive stands for a CID and v2 and v4 share one.
        QCOMPARE(s.toasts.last(), QStringLiteral("Export stopped: This IPFS node does not support exporting archives "
                                                 "(dag/export); 0 of 4 archives are in the folder."));
        QVERIFY(carFiles(folder).isEmpty());
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(".part").isEmpty());
    }

    // A pinned row whose CID lacks a block or is no longer pinned goes back to pending with its
    // reason. Without pin/verify the node can only say what is pinned.
    void verifyPins_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QStringList>("returned");
        QTest::newRow("pin/verify") << QStringList{} << "2 of 5 pinned assets were incomplete and are queued again."
                                    << QStringList{"v1", "v3"};
        QTest::newRow("pin/ls where the node lacks pin/verify") << QStringList{"FAKE_KUBO_UNSUPPORTED=pin/verify"}
                                                                << "1 of 5 pinned assets were incomplete and are queued again."
                                                                << QStringList{"v3"};
    }

    void verifyPins()
    {
        QFETCH(QStringList, env);
        QFETCH(QString, toast);
        QFETCH(QStringList, returned);
        STACK(env);
        Stack &s = *m_stack;

        // A leaf of v1 is lost (any block that is not a row's root is one of v1's leaves) and
        // v3 is unpinned behind the app's back.
        QSet<QString> roots;
        for (const Pin &pin : s.table())
            roots.insert(pin.cid);
        QDir blocks(QDir(s.kubo->repoPath()).filePath("blocks"));
        QString leaf;
        for (const QString &name : blocks.entryList(QDir::Files)) {
            if (!roots.contains(name))
                leaf = name;
        }
        QVERIFY(!leaf.isEmpty());
        QVERIFY(blocks.remove(leaf));
        postAndWait(QUrl(s.kubo->apiUrl().toString() + "/api/v0/pin/rm?arg=" + s.row("v3").cid));

        int maxDone = 0;
        QObject listening;  // ends the connection with this function: it captures its locals
        // Keeps the highest count seen during the run, so the check does not depend on what done()
        // returns once the run is over.
        connect(s.archive(), &ArchiveController::changed, &listening, [&] { maxDone = std::max(maxDone, s.archive()->done()); });
        QSignalSpy reloaded(s.archive(), &ArchiveController::pinsReloaded);
        wait(s.archive()->verifyPinsTask());
        QCOMPARE(s.toasts.last(), toast);
        QCOMPARE(maxDone, 5);
        QVERIFY(s.toasts.contains("Verifying 0/5…"));

        const QList<Pin> rows = s.table();
        QCOMPARE(countStatus(rows, PinStatus::pending), int(returned.size()));
        for (const QString &v : returned) {
            const Pin pin = s.row(v);
            QCOMPARE(pin.status, PinStatus::pending);
            QVERIFY(pin.errorMessage.has_value());
        }
        QCOMPARE(s.row("v3").errorMessage.value_or(""), QStringLiteral("not pinned on this node"));
        // The rows went back to pending before they were handed to the dashboard, once.
        QCOMPARE(reloaded.count(), 1);
        // The signal's rows must equal the table read after the run, which shows that the pending
        // state was written before it was announced.
        QCOMPARE(reloaded.at(0).at(0).value<QList<Pin>>(), rows);
        // Only the case with pin/verify returns v1: its root is still pinned, so a plain list of
        // pins cannot reveal the lost leaf. That is why the fallback case expects 1 returned asset
        // and not 2.
        if (returned.contains("v1"))
            QVERIFY2(s.row("v1").errorMessage->startsWith("incomplete on this node: block was not found locally"),
                     qPrintable(*s.row("v1").errorMessage));
        QCOMPARE(s.controller->pins(), rows);
    }

    // One CAR per CID, whole and checkable, and a manifest of every row; a second export into
    // the same folder reuses what matches and fetches again what does not.
    void exportArchive()
    {
        STACK();
        Stack &s = *m_stack;
        const QString folder = m_out.filePath("archive");

        // The shown fandom only.
        wait(s.archive()->exportArchiveTask(folder, false));
        QCOMPARE(s.toasts.last(), QStringLiteral("Exported 3 archives to %1.").arg(QDir(folder).absolutePath()));
        QStringList expected;
        // v4 is left out because its CID, and with it the file name, is v2's. Hence three files
        // here but four manifest rows below.
        for (const char *v : {"v1", "v2", "v3"})
            expected << carFileName(s.row(v).cid);
        expected.sort();
        QCOMPARE(carFiles(folder), expected);
        QCOMPARE(manifestEntries(folder).size(), 4);
        checkFolder(folder);
        const QJsonObject first = manifestEntries(folder).at(0).toObject();
        QCOMPARE(first.value("fandom").toString(), fandomName("project-0"));
        QCOMPARE(first.value("set").toString(), QStringLiteral("s1"));
        QCOMPARE(first.value("item").toString(), QStringLiteral("i1"));
        QVERIFY(first.value("ownerKey").toString().startsWith("variant:v"));
        QCOMPARE(first.value("size").toInteger(), QFileInfo(QDir(folder).filePath(first.value("carFile").toString())).size());
        QFile csv(QDir(folder).filePath("manifest.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // One line for the header and one for each of the four rows.
        QCOMPARE(csv.readAll().count("\r\n"), 5);

        // Every fandom, into the same folder: only w1 is fetched.
        const int exports = s.requestsTo("/api/v0/dag/export");
        QCOMPARE(exports, 3);
        wait(s.archive()->exportArchiveTask(folder, true));
        // The count runs on from the 3 exports of the first call. The three files already present
        // match their manifest rows, so w1 adds the single request.
        QCOMPARE(s.requestsTo("/api/v0/dag/export"), 4);
        QCOMPARE(carFiles(folder).size(), 4);
        QCOMPARE(manifestEntries(folder).size(), 5);
        checkFolder(folder);

        // A file that no longer matches its manifest row is fetched again.
        const QString v3 = QDir(folder).filePath(carFileName(s.row("v3").cid));
        {
            // One extra byte changes the digest. The inner scope closes the file, so the byte is
            // on disk before the export reads it.
            QFile file(v3);
            QVERIFY(file.open(QIODevice::Append));
            file.write("x");
        }
        wait(s.archive()->exportArchiveTask(folder, true));
        QCOMPARE(s.requestsTo("/api/v0/dag/export"), 5);
        checkFolder(folder);
    }

    // Cancelled or cut off by a daemon that goes away, an export leaves only whole files and a
    // manifest of them; the next export completes it.
    void interruptedExportResumes()
    {
        STACK();
        Stack &s = *m_stack;
        const QString folder = m_out.filePath("cancelled");
        // Cancels from inside the progress signal, as soon as the first archive counts as done, so
        // the moment does not depend on timing.
        const auto cancelAfterOne = connect(s.archive(), &ArchiveController::changed, this, [&] {
            if (s.archive()->activity() == u"export" && s.archive()->done() == 1)
                s.archive()->cancel();
        });
        wait(s.archive()->exportArchiveTask(folder, true));
        QCOMPARE(s.toasts.last(), QStringLiteral("Export cancelled; 1 of 4 archives are in the folder."));
        QCOMPARE(carFiles(folder).size(), 1);
        checkFolder(folder);
        // The exact number of rows depends on which archive came first: the one shared by v2 and
        // v4 stands for two rows, the others for one.
        QVERIFY(!manifestEntries(folder).isEmpty());

        // Without this the resumed export would be cancelled again when its own count reaches one.
        disconnect(cancelAfterOne);
        const int before = s.requestsTo("/api/v0/dag/export");
        wait(s.archive()->exportArchiveTask(folder, true));
        // Four distinct CIDs less the one whose whole file is already in the folder.
        QCOMPARE(s.requestsTo("/api/v0/dag/export"), before + 3);
        QCOMPARE(carFiles(folder).size(), 4);
        QCOMPARE(manifestEntries(folder).size(), 5);
        checkFolder(folder);
    }

    void daemonVanishingMidExport()
    {
        // The daemon goes away at the second export, so one archive is complete and the run stops,
        // unlike a damaged asset, which is counted as failed while the others go on.
        STACK({"FAKE_KUBO_EXPORT_VANISH=2"});
        Stack &s = *m_stack;
        const QString folder = m_out.filePath("vanished");
        wait(s.archive()->exportArchiveTask(folder, true));
        QCOMPARE(s.toasts.last(),
                 QStringLiteral("Export stopped: the IPFS node stopped answering; 1 of 4 archives are in the folder."));
        QCOMPARE(carFiles(folder).size(), 1);
        QCOMPARE(manifestEntries(folder).size(), 1);
        checkFolder(folder);
    }

    // The daemon streams what it has of a DAG with a lost block and reports the rest only in a
    // trailer: the check keeps that partial archive out of the folder.
    void anIncompleteDagIsNotArchived()
    {
        STACK();
        Stack &s = *m_stack;
        QSet<QString> roots;
        for (const Pin &pin : s.table())
            roots.insert(pin.cid);
        // Every leaf of v1 is removed but its root block stays, so the daemon can begin the
        // archive and fails only while following the root's links.
        QDir blocks(QDir(s.kubo->repoPath()).filePath("blocks"));
        for (const QString &name : blocks.entryList(QDir::Files)) {
            if (!roots.contains(name))
                QVERIFY(blocks.remove(name));  // v1's leaves
        }
        const QString folder = m_out.filePath("incomplete");
        wait(s.archive()->exportArchiveTask(folder, true));
        // The failure belongs to one asset, so the run goes on and the other three CIDs are
        // exported. The toast names the CID and the reason; the block's own name is left open, as
        // any of the leaves may be reported.
        QVERIFY2(s.toasts.last().startsWith("Exported 3 of 4 archives; 1 failed: " + s.row("v1").cid +
                                            ": the node's archive is not whole (block "),
                 qPrintable(s.toasts.last()));
        QCOMPARE(carFiles(folder).size(), 3);
        QVERIFY(!carFiles(folder).contains(carFileName(s.row("v1").cid)));
        QCOMPARE(manifestEntries(folder).size(), 4);  // v1's row is not listed
        checkFolder(folder);
    }

    // A folder on a file system with no room: the user reads that the disk is full and where,
    // no archive stays under a final or a temporary name, and with room again the export completes.
    void aFullDiskStopsTheExportAndSaysWhere()
    {
        // Two MiB hold all four archives, about 700000 bytes for v1 and 4096 for each of the
        // others, once the filler is gone. The disk is tried before STACK, so a machine that
        // cannot mount it skips without starting the daemons.
        SmallDisk disk(2 * 1024 * 1024);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.skipReason()));
        STACK();
        Stack &s = *m_stack;
        const QString folder = disk.filePath("archive");
        // The folder is made while there is still room, so that the export fails at writing an
        // archive and not at creating its folder.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(disk.fill());
        wait(s.archive()->exportArchiveTask(folder, true));
        const QString full = QStringLiteral("The disk is full: cannot write the archive to %1").arg(folder);
        QCOMPARE(s.toasts.last(), QStringLiteral("Export stopped: %1; 0 of 4 archives are in the folder.").arg(full));
        QVERIFY2(appLog().text().contains("[Archive] " + full), qPrintable(appLog().text().right(500)));
        QVERIFY(carFiles(folder).isEmpty());
        QVERIFY(QDir(folder).entryList({"*.part", ".*.part"}, QDir::Files | QDir::Hidden).isEmpty());

        QVERIFY(disk.free());
        wait(s.archive()->exportArchiveTask(folder, true));
        QCOMPARE(s.toasts.last(), QStringLiteral("Exported 4 archives to %1.").arg(folder));
        QCOMPARE(carFiles(folder).size(), 4);
        checkFolder(folder);
    }

    void aFolderThatCannotBeWritten()
    {
        STACK();
        Stack &s = *m_stack;
        // A path below a plain file cannot become a directory for any user, so the test also holds
        // when run as root, where permission bits would not stop the write.
        const QString file = m_out.filePath("plain-file");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        wait(s.archive()->exportArchiveTask(file + "/archive", true));
        QVERIFY2(s.toasts.last().startsWith("Export failed: cannot create the folder"), qPrintable(s.toasts.last()));
        // The folder is tried before the node is asked for anything, so no archive is streamed in
        // vain.
        QCOMPARE(s.requestsTo("/api/v0/dag/export"), 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
    }
};

// Runs with a core application only, so no display is needed, while the event loop the tasks and
// signals depend on is there. The moc output is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestArchiveController)
#include "tst_archive_controller.moc"
