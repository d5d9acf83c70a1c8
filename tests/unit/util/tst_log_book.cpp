#include <QSignalSpy>
#include <QTest>

#include <thread>

#include "util/log_book.h"

using namespace kolvex;

class TstLogBook : public QObject {
    Q_OBJECT
private slots:
    // The book keeps the newest lines up to its bound, oldest first, and tells its view once
    // per burst rather than once per line.
    void keepsTheNewestLinesUpToItsBound()
    {
        LogBook book(1000);
        QSignalSpy changed(&book, &LogBook::changed);
        for (int i = 0; i < 1500; ++i)
            book.append(QStringLiteral("line %1").arg(i));
        QCOMPARE(book.lineCount(), 1000);
        const QStringList lines = book.lines();
        QCOMPARE(lines.first(), QStringLiteral("line 500"));
        QCOMPARE(lines.last(), QStringLiteral("line 1499"));
        QVERIFY(book.text().endsWith(QStringLiteral("line 1498\nline 1499")));
        QCOMPARE(changed.count(), 0);  // queued
        QVERIFY(changed.wait(1000));
        QCOMPARE(changed.count(), 1);
        book.append(QStringLiteral("later"));
        QVERIFY(changed.wait(1000));
        QCOMPARE(book.lines().last(), QStringLiteral("later"));
        QCOMPARE(book.lineCount(), 1000);
    }

    // Log lines arrive from worker threads (the database thread, gRPC's); none is lost or torn.
    void takesLinesFromOtherThreads()
    {
        LogBook book(10000);
        QSignalSpy changed(&book, &LogBook::changed);
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            writers.emplace_back([&book, t] {
                for (int i = 0; i < 1000; ++i)
                    book.append(QStringLiteral("%1:%2").arg(t).arg(i));
            });
        }
        for (auto &writer : writers)
            writer.join();
        QCOMPARE(book.lineCount(), 4000);
        const QStringList lines = book.lines();
        const QSet<QString> seen(lines.begin(), lines.end());
        QCOMPARE(seen.size(), 4000);
        QVERIFY(seen.contains(QStringLiteral("3:999")));
        QVERIFY(changed.wait(1000));
    }
};

QTEST_GUILESS_MAIN(TstLogBook)
#include "tst_log_book.moc"
