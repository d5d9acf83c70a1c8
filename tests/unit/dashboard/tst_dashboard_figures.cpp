/*
 * Table-driven checks of the dashboard's display figures: group status, counter and progress,
 * status colours, the look of one asset row, item initials, file names, shortened cids and the
 * replication percentage. Most tests read their case from a _data table and pass it to a free
 * function, sharing no state with the others. The incremental stats test has no table: it updates
 * a PinStats by hand and compares it with a full recount.
 */
#include <QtTest>

#include "dashboard/pin_stats.h"
#include "dashboard_fixtures.h"

using namespace kolvex;
using kolvex::test::makePin;

class TestDashboardFigures : public QObject {
    Q_OBJECT

private slots:
    void statusLabel_data()
    {
        QTest::addColumn<QString>("statuses");  // p pinned, e error, q pending, f pending in flight
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<double>("progress");
        // An empty group counts as queued with progress 0.0, so the zero total must not end up as
        // a divisor.
        QTest::newRow("empty group") << "" << "Queued" << "queued" << "0/0" << 0.0;
        QTest::newRow("all pinned") << "ppp" << "Pinned" << "pinned" << "3/3" << 1.0;
        QTest::newRow("one error, rest pinned") << "ppe" << "Errors" << "error" << "2/3" << 2.0 / 3;
        // Both keys are in flight here, yet the error decides the label.
        QTest::newRow("error beats in flight") << "ef" << "Errors" << "error" << "0/2" << 0.0;
        QTest::newRow("pending in flight") << "qf" << "Pinning" << "pinning" << "0/2" << 0.0;
        QTest::newRow("pinned and in flight") << "pf" << "Pinning" << "pinning" << "1/2" << 0.5;
        // Partial differs from Pinning just by having nothing in flight, and its kind is "queued",
        // not a kind of its own.
        QTest::newRow("partial, nothing in flight") << "pq" << "Partial" << "queued" << "1/2" << 0.5;
        QTest::newRow("only pending") << "qq" << "Queued" << "queued" << "0/2" << 0.0;
    }
    void statusLabel()
    {
        QFETCH(QString, statuses);
        QFETCH(QString, label);
        QFETCH(QString, kind);
        QFETCH(QString, counter);
        QFETCH(double, progress);
        QList<Pin> pins;
        QSet<QString> inFlight;
        for (int i = 0; i < statuses.size(); ++i) {
            const QChar c = statuses.at(i);
            const PinStatus status = c == u'p' ? PinStatus::pinned : c == u'e' ? PinStatus::error : PinStatus::pending;
            // The index in the URL gives each pin its own key; with a shared URL the in-flight key
            // of "f" in "qf" would also cover "q".
            Pin pin = makePin(QStringLiteral("item:a"), QStringLiteral("http://cdn/%1.png").arg(i), status);
            // An error row whose key is in flight must not count as in flight.
            if (c == u'f' || c == u'e')
                inFlight.insert(pin.pinKey());
            pins.append(pin);
        }
        const PinStats stats = statsForPins(pins, inFlight);
        QCOMPARE(stats.totalCount, statuses.size());
        QCOMPARE(stats.statusLabel(), label);
        QCOMPARE(statusKind(stats.status()), kind);
        QCOMPARE(stats.counterText(), counter);
        QCOMPARE(stats.progress(), progress);
        // False for "ppe" although the error's key is in the set, true for "ef" thanks to the
        // pending pin.
        QCOMPARE(stats.anyInFlight(), statuses.contains(u'f'));
    }

    void incrementalStatsMatchRecount()
    {
        QList<Pin> pins{makePin("item:a", "u1"), makePin("item:a", "u2", PinStatus::error),
                        makePin("item:a", "u3", PinStatus::pinned)};
        const QSet<QString> inFlight{pins[0].pinKey(), pins[1].pinKey()};
        PinStats stats = statsForPins(pins, inFlight);
        Pin fresh = pins[0];
        fresh.status = PinStatus::pinned;
        // The old pin leaves with the in-flight flag it was counted with, and the pinned one
        // enters without it. Both counts end at three pins, two pinned, one error and none in
        // flight, although two keys are still in the set.
        addPinToStats(stats, pins[0], true, -1);
        addPinToStats(stats, fresh, false, 1);
        pins[0] = fresh;
        QCOMPARE(stats, statsForPins(pins, inFlight));
    }

    void statusColors_data()
    {
        QTest::addColumn<GroupStatus>("status");
        QTest::addColumn<quint32>("background");
        QTest::addColumn<quint32>("foreground");
        QTest::newRow("Pinned") << GroupStatus::pinned << 0xFFE5F5ECu << 0xFF0C784Du;
        QTest::newRow("Errors") << GroupStatus::errors << 0xFFFBE6E6u << 0xFFC72A2Au;
        QTest::newRow("Pinning") << GroupStatus::pinning << 0xFFE1ECF9u << 0xFF1E68C4u;
        // Shares Pinning's colours even though its kind is "queued".
        QTest::newRow("Partial") << GroupStatus::partial << 0xFFE1ECF9u << 0xFF1E68C4u;
        QTest::newRow("Queued") << GroupStatus::queued << 0xFFECE9E4u << 0xFF6B6778u;
    }
    void statusColors()
    {
        QFETCH(GroupStatus, status);
        QFETCH(quint32, background);
        QFETCH(quint32, foreground);
        // Qualified because the test slot of the same name hides the free function inside this
        // class.
        const StatusColors colors = kolvex::statusColors(status);
        QCOMPARE(colors.background.rgba(), background);
        QCOMPARE(colors.foreground.rgba(), foreground);
    }

    void assetLook_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<quint32>("color");
        QTest::newRow("error") << int(PinStatus::error) << false << "error" << "error" << 0xFFC72A2Au;
        // Being in flight changes the look of a pending asset, not of one in error.
        QTest::newRow("error being retried") << int(PinStatus::error) << true << "error" << "error" << 0xFFC72A2Au;
        QTest::newRow("pinned") << int(PinStatus::pinned) << false << "pinned" << "pinned" << 0xFF0C784Du;
        QTest::newRow("pending in flight") << int(PinStatus::pending) << true << "pinning" << "pinning…" << 0xFF1E68C4u;
        QTest::newRow("pending") << int(PinStatus::pending) << false << "queued" << "queued" << 0xFF6B6778u;
    }
    void assetLook()
    {
        QFETCH(int, status);
        QFETCH(bool, inFlight);
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QFETCH(quint32, color);
        const AssetLook look = kolvex::assetLook(PinStatus(status), inFlight);
        QCOMPARE(look.kind, kind);
        QCOMPARE(look.label, label);
        QCOMPARE(look.color.rgba(), color);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "rumble pup" << "RP";
        QTest::newRow("three words") << "Big Red Dog" << "BR";
        QTest::newRow("one word") << "glimmer" << "G";
        QTest::newRow("trimmed") << "  space cat  " << "SC";
        // The text splits at each single space into "a", "" and "b"; the first two pieces count,
        // so the B is lost.
        QTest::newRow("double space gives an empty piece") << "a  b" << "A";
        QTest::newRow("empty") << "" << "";
    }
    void initials()
    {
        QFETCH(QString, title);
        QFETCH(QString, initials);
        QCOMPARE(itemInitials(title), initials);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fileName");
        // The search name is the file name without the fallback: where the path names no file, the
        // display shows the whole URL but the search text stays empty.
        QTest::addColumn<QString>("searchName");
        QTest::newRow("nested path") << "https://cdn.example/images/front.png" << "front.png" << "front.png";
        QTest::newRow("percent-decoded") << "https://cdn.example/a/my%20card.png" << "my card.png" << "my card.png";
        QTest::newRow("query ignored") << "https://cdn.example/a/b.png?x=1" << "b.png" << "b.png";
        // The path is not empty here but its last segment is, and the whole URL is not used
        // instead.
        QTest::newRow("trailing slash: empty segment") << "https://cdn.example/a/" << "" << "";
        QTest::newRow("empty path") << "https://cdn.example" << "https://cdn.example" << "";
        QTest::newRow("root path") << "https://cdn.example/" << "https://cdn.example/" << "";
        QTest::newRow("unparsable") << "http://exa mple.com/x y" << "http://exa mple.com/x y" << "";
    }
    void fileName()
    {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        QFETCH(QString, searchName);
        QCOMPARE(assetFileName(url), fileName);
        QCOMPARE(searchFileName(url), searchName);
    }

    void truncatedCid_data()
    {
        QTest::addColumn<QString>("cid");
        QTest::addColumn<QString>("shown");
        QTest::newRow("16 characters whole") << "0123456789abcdef" << "0123456789abcdef";
        // The first 8 characters, the ellipsis and the last 6: "01234567" + "…" + "bcdefg". That
        // is 15 characters at any input length above 16.
        QTest::newRow("17 characters cut") << "0123456789abcdefg" << "01234567…bcdefg";
        QTest::newRow("59 characters")
            << "bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy" << "bafkreig…4s52zy";
        QTest::newRow("empty") << "" << "";
    }
    void truncatedCid()
    {
        QFETCH(QString, cid);
        QFETCH(QString, shown);
        QCOMPARE(kolvex::truncatedCid(cid), shown);
        if (cid.size() > 16)
            QCOMPARE(kolvex::truncatedCid(cid).size(), 15);
    }

    void percent_data()
    {
        QTest::addColumn<int>("pinned");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("2/3") << 2 << 3 << "66.7% replicated";
        // 1/16 is 6.25 %, exactly halfway, and goes up to 6.3.
        QTest::newRow("1/16 tie away from zero") << 1 << 16 << "6.3% replicated";
        QTest::newRow("3/16 tie") << 3 << 16 << "18.8% replicated";
        QTest::newRow("0/0") << 0 << 0 << "0.0% replicated";
        QTest::newRow("3/3") << 3 << 3 << "100.0% replicated";
        QTest::newRow("1/3") << 1 << 3 << "33.3% replicated";
        // Rounded up it would claim everything while one row is not pinned.
        QTest::newRow("1999/2000 stays below 100") << 1999 << 2000 << "99.9% replicated";
        // 99.995 % would round to 100.0; the text is held at 99.9 until every row is pinned.
        QTest::newRow("19999/20000 stays below 100") << 19999 << 20000 << "99.9% replicated";
        // 99.85 %, like 0.05 % in the next row, has no exact binary form, so the tie must not
        // depend on which side the stored double falls.
        QTest::newRow("1997/2000 tie below the top") << 1997 << 2000 << "99.9% replicated";
        QTest::newRow("1/2000 tie") << 1 << 2000 << "0.1% replicated";
        QTest::newRow("0/5") << 0 << 5 << "0.0% replicated";
    }
    void percent()
    {
        QFETCH(int, pinned);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(percentReplicatedText(pinned, total), text);
    }
};

QTEST_GUILESS_MAIN(TestDashboardFigures)
#include "tst_dashboard_figures.moc"
