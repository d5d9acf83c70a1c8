// The network preferences in the app's settings file: defaults, limits, and the peers list
// surviving an empty list.
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "desktop/desktop_settings.h"
#include "network/network_fetch_preferences.h"
#include "network/network_settings.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

// Each test sets up its own home directory and environment before it touches any settings object,
// so no test sees values saved by another.
class TestNetworkSettings : public QObject {
    Q_OBJECT

private slots:
    void defaultsBeforeAnythingIsSaved()
    {
        TempHome home;
        // Unset because XDG_CONFIG_HOME takes precedence over HOME for the config directory; left
        // in place, it could lead the test to the real settings of whoever runs it.
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        const auto fetch = NetworkSettings().networkFetch();
        QCOMPARE(fetch.enabled, true);
        QCOMPARE(fetch.timeLimit, 120s);
        QCOMPARE(NetworkSettings().peers(), QStringList());
        // Reading defaults must not write them: the file appears only once something is saved.
        QVERIFY(!QFile::exists(DesktopSettings::filePath()));
    }

    // The limits are 10 and 3600 seconds, and values outside are moved to the nearer one: 1 and -5
    // become 10, 100000 becomes 3600.
    void timeLimitIsKeptInsideItsRange_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("read");
        QTest::newRow("inside") << 45 << 45;
        QTest::newRow("below the minimum") << 1 << 10;
        QTest::newRow("negative") << -5 << 10;
        QTest::newRow("above the maximum") << 100000 << 3600;
    }

    void timeLimitIsKeptInsideItsRange()
    {
        QFETCH(int, written);
        QFETCH(int, read);
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        NetworkFetchPreferences page;
        QSignalSpy changed(&page, &NetworkFetchPreferences::timeLimitChanged);
        page.setTimeLimitSeconds(written);
        QCOMPARE(page.timeLimitSeconds(), read);
        // One signal per set, also when the value was moved into the range. None of the expected
        // values is the default 120, so each row is a real change.
        QCOMPARE(changed.count(), 1);
        // What the pin pipeline reads, from the file.
        QCOMPARE(NetworkSettings().networkFetch().timeLimit, std::chrono::seconds(read));
        // A value edited into the file by hand is brought inside the range too.
        {
            // The braces matter: QSettings writes its changes out when it is destroyed, so the
            // file holds the raw value before the next read.
            QSettings file(DesktopSettings::filePath(), QSettings::IniFormat);
            file.setValue("network/fetchTimeLimitSeconds", written);
        }
        QCOMPARE(NetworkSettings().networkFetch().timeLimit, std::chrono::seconds(read));
    }

    void switchOffIsSavedAndReadByANewPage()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        {
            NetworkFetchPreferences page;
            QSignalSpy changed(&page, &NetworkFetchPreferences::enabledChanged);
            page.setEnabled(false);
            // The second call changes nothing and must not signal again, hence the count of one.
            page.setEnabled(false);
            QCOMPARE(changed.count(), 1);
        }
        NetworkFetchPreferences again;
        QCOMPARE(again.enabled(), false);
        QCOMPARE(NetworkSettings().networkFetch().enabled, false);
        // Saving the switch leaves the time limit at its default.
        QCOMPARE(again.timeLimitSeconds(), 120);
    }

    void peersRoundTrip()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        NetworkSettings settings;
        const QStringList one{"/ip4/127.0.0.1/tcp/4001/p2p/12D3KooW9tJMax94Lrqw7Y5Qw36viGQAS2gTEPQ5Wg1vTk7xPfQs"};
        settings.setPeers(one);
        // Reads through a new object, so the list has to come from what was saved and not from a
        // member of settings.
        QCOMPARE(NetworkSettings().peers(), one);
        const QStringList two = one + QStringList{"/dns4/example.org/tcp/4001/p2p/QmZDYxB13jpJw8oGxcHkYs7RsVUeV11pesM1gWBtEJdWJX"};
        settings.setPeers(two);
        QCOMPARE(NetworkSettings().peers(), two);
        // An empty list has to replace the two saved peers; treating it as "nothing to save" would
        // bring them back on the next read.
        settings.setPeers({});
        QCOMPARE(NetworkSettings().peers(), QStringList());
        // Under the temporary HOME, beside the desktop toggles.
        QVERIFY(DesktopSettings::filePath().startsWith(home.path()));
        QVERIFY(QFile::exists(DesktopSettings::filePath()));
    }
};

QTEST_GUILESS_MAIN(TestNetworkSettings)
#include "tst_network_settings.moc"
