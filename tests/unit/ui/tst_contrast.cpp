// WCAG 2.2 contrast of the colour pairs the screens draw: text at least 4.5:1 (3:1 when large,
// 18 px or 14 px bold), borders, focus rings and state indicators at least 3:1. The colours are read
// from KolTokens.qml itself and from the status colours the tree model hands the screens, so a
// token change that breaks a pair fails here.
#include <QColor>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

#include "dashboard/pin_stats.h"

using namespace kolvex;

namespace {

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// WCAG 2.2 relative luminance of an opaque colour.
double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QHash<QString, QColor> readTokens()
{
    QHash<QString, QColor> tokens;
    QFile file(qEnvironmentVariable("KOLVEX_SOURCE_DIR") + QStringLiteral("/src/ui/KolTokens.qml"));
    if (!file.open(QIODevice::ReadOnly))
        return tokens;
    static const QRegularExpression colour(QStringLiteral(R"re(property color (\w+): "(#[0-9A-Fa-f]{6,8})")re"));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = colour.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        tokens.insert(m.captured(1), QColor(m.captured(2)));
    }
    return tokens;
}

constexpr double textMinimum = 4.5;
constexpr double nonTextMinimum = 3.0;

}  // namespace

class TestContrast : public QObject {
    Q_OBJECT

    QHash<QString, QColor> m_tokens;

    QColor token(const QString &name) const
    {
        if (name == u"white")
            return QColor(Qt::white);
        return m_tokens.value(name);
    }

private slots:
    void initTestCase()
    {
        m_tokens = readTokens();
        QVERIFY2(m_tokens.size() >= 20, "KolTokens.qml not found or its colours not parsed");
    }

    // The formula against known values: black on white is 21:1, a colour on itself 1:1, and the
    // WCAG example #767676 on white just passes 4.5:1.
    void formula_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor("#2B06AD") << QColor("#2B06AD") << 1.0;
        QTest::newRow("#767676 on white") << QColor("#767676") << QColor(Qt::white) << 4.54;
        QTest::newRow("#777777 on white") << QColor("#777777") << QColor(Qt::white) << 4.48;
    }
    void formula()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(contrast(a, b) - ratio) < 0.01, qPrintable(QString::number(contrast(a, b))));
        QCOMPARE(contrast(a, b), contrast(b, a));
    }

    // The token pairs the screens draw: foreground, background, the least ratio, where.
    void tokenPairs_data()
    {
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("background");
        QTest::addColumn<double>("minimum");
        const auto pair = [](const char *fg, const char *bg, double minimum, const char *where) {
            QTest::addRow("%s on %s (%s)", fg, bg, where) << QString::fromLatin1(fg) << QString::fromLatin1(bg) << minimum;
        };
        // Body text and headings.
        for (const char *bg : {"surface", "canvas", "surfaceMuted", "brandWash", "brandTint"}) {
            pair("ink", bg, textMinimum, "text");
            pair("inkSecondary", bg, textMinimum, "secondary text");
            pair("inkMuted", bg, textMinimum, "captions, hints, placeholders");
        }
        pair("inkMuted", "surfaceSunken", textMinimum, "idle daemon chip, queued status chip");
        pair("brand", "surface", textMinimum, "links, selected fandom");
        pair("brand", "brandTint", textMinimum, "selected chip");
        pair("violet", "surface", textMinimum, "accent text");
        pair("white", "brand", textMinimum, "primary button label");
        pair("white", "brandDark", textMinimum, "primary button hovered");
        pair("white", "brandDeep", textMinimum, "primary button pressed");
        pair("white", "danger", textMinimum, "danger button label");
        // Status chips and banners.
        pair("success", "successBg", textMinimum, "READY chip, pinned chip");
        pair("success", "surface", textMinimum, "copied, complete figure");
        pair("warning", "warningBg", textMinimum, "STARTING chip");
        pair("danger", "dangerBg", textMinimum, "ERROR chip, error banner");
        pair("danger", "surface", textMinimum, "error text");
        pair("info", "infoBg", textMinimum, "Pinning chip");
        // Borders, focus rings and indicators.
        for (const char *bg : {"surface", "canvas", "surfaceMuted"}) {
            pair("borderStrong", bg, nonTextMinimum, "text field and button outline");
            pair("brand", bg, nonTextMinimum, "focus ring, focused field outline");
        }
        pair("inkFaint", "surface", nonTextMinimum, "scroll bar thumb");
        pair("info", "surfaceSunken", nonTextMinimum, "progress bar on its track");
        pair("success", "surfaceSunken", nonTextMinimum, "finished progress bar on its track");
        pair("brand", "brandWash", nonTextMinimum, "menu row's keyboard ring");
        pair("white", "brand", nonTextMinimum, "focus ring on the selected fandom card");
    }
    void tokenPairs()
    {
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(double, minimum);
        const QColor fg = token(foreground), bg = token(background);
        QVERIFY2(fg.isValid() && bg.isValid(), "unknown token");
        const double ratio = contrast(fg, bg);
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1:1, needs %2:1").arg(ratio, 0, 'f', 2).arg(minimum)));
    }

    // The status chips of the tree (set, item and variant rows) and the asset rows' state labels,
    // drawn from the colours the model hands over.
    void statusColours_data()
    {
        QTest::addColumn<GroupStatus>("status");
        for (GroupStatus s : {GroupStatus::queued, GroupStatus::errors, GroupStatus::pinned, GroupStatus::pinning,
                              GroupStatus::partial})
            QTest::newRow(qPrintable(statusKind(s) + u' ' + QString::number(int(s)))) << s;
    }
    void statusColours()
    {
        QFETCH(GroupStatus, status);
        const StatusColors colours = statusColors(status);
        const double ratio = contrast(colours.foreground, colours.background);
        QVERIFY2(ratio >= textMinimum, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    void assetLabels_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("inFlight");
        QTest::newRow("error") << int(PinStatus::error) << false;
        QTest::newRow("pinned") << int(PinStatus::pinned) << false;
        QTest::newRow("pinning") << int(PinStatus::pending) << true;
        QTest::newRow("queued") << int(PinStatus::pending) << false;
    }
    void assetLabels()
    {
        QFETCH(int, status);
        QFETCH(bool, inFlight);
        const QColor colour = assetLook(PinStatus(status), inFlight).color;
        // The asset rows lie on the surface, and on surfaceMuted while hovered.
        for (const char *bg : {"surface", "surfaceMuted"}) {
            const double ratio = contrast(colour, token(QString::fromLatin1(bg)));
            QVERIFY2(ratio >= textMinimum, qPrintable(QStringLiteral("%1:1 on %2").arg(ratio, 0, 'f', 2).arg(QLatin1String(bg))));
        }
    }
};

QTEST_GUILESS_MAIN(TestContrast)
#include "tst_contrast.moc"
