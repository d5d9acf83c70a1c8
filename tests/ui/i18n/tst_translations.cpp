// The catalogs as the app installs them: the German one translates the texts of the C++ side and
// its plurals, the English one gives the singular of a %n text, and the pseudo-locale brackets
// and lengthens every text while keeping its placeholders.
#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

#include "desktop/tray_tooltip.h"
#include "screens/login_controller.h"
#include "translations.h"

using kolvex::ui::PseudoTranslator;

namespace {

// Removes every translator installTranslators() put on the application.
void removeTranslators()
{
    for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

kolvex::TrayState ready(int peers)
{
    kolvex::TrayState state;
    state.daemonStatus = QStringLiteral("ready");
    state.peerCount = peers;
    return state;
}

}  // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        removeTranslators();
        qunsetenv("KOLVEX_PSEUDO_LOCALE");
    }

    void pseudo_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ten characters grow by four") << "Pin assets" << "[Pin assets~~~~]";
        QTest::newRow("one character grows by one") << "?" << "[?~]";
        QTest::newRow("placeholders kept") << "Pinning %1/%2…" << "[Pinning %1/%2…~~~~~~]";
        QTest::newRow("empty stays empty") << "" << "";
    }
    void pseudo()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(PseudoTranslator::pseudo(source), expected);
        if (!source.isEmpty())
            QVERIFY(PseudoTranslator::pseudo(source).size() - 2 >= source.size() * 1.4);
    }

    void pseudoLocaleWrapsEveryTextAndFillsPlaceholders()
    {
        qputenv("KOLVEX_PSEUDO_LOCALE", "1");
        QVERIFY(kolvex::ui::installTranslators(QLocale(QLocale::German)));
        QCOMPARE(kolvex::LoginController::invalidEmailMessage(), PseudoTranslator::pseudo("Please enter a valid email address."));
        // %n is filled after the translator answered.
        const QString tooltip = kolvex::trayToolTip(ready(3));
        QVERIFY2(tooltip.contains(u"[IPFS daemon ready · 3 peers~"), qPrintable(tooltip));
    }

    void germanCatalog()
    {
        QVERIFY(kolvex::ui::installTranslators(QLocale(QLocale::German, QLocale::Germany)));
        QCOMPARE(kolvex::LoginController::invalidEmailMessage(), QStringLiteral("Bitte gib eine gültige E-Mail-Adresse ein."));
        QCOMPARE(kolvex::trayToolTip(ready(1)), QStringLiteral("Kolvex IPFS\nIPFS-Daemon bereit · 1 Peer"));
        QCOMPARE(kolvex::trayToolTip(ready(4)), QStringLiteral("Kolvex IPFS\nIPFS-Daemon bereit · 4 Peers"));
    }

    // English has no catalog of its own texts, only their plural forms; a language without any
    // catalog falls back to them too.
    void englishPluralForms_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("a language without a catalog") << QLocale(QLocale::Swahili);
    }
    void englishPluralForms()
    {
        QFETCH(QLocale, locale);
        QVERIFY(!kolvex::ui::installTranslators(locale));
        QCOMPARE(kolvex::trayToolTip(ready(1)), QStringLiteral("Kolvex IPFS\nIPFS daemon ready · 1 peer"));
        QCOMPARE(kolvex::trayToolTip(ready(2)), QStringLiteral("Kolvex IPFS\nIPFS daemon ready · 2 peers"));
        QCOMPARE(kolvex::LoginController::invalidEmailMessage(), QStringLiteral("Please enter a valid email address."));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
