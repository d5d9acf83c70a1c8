// The .deb as a collector gets it: built with cpack from the already-built tree, unpacked with
// dpkg-deb into a temporary root (nothing is installed on this machine), then checked: its files
// and nothing else, its control data (version, shlibdeps and the QML modules the app imports),
// desktop-file-validate, appstreamcli, lintian, and the unpacked program itself (--version without a
// display; offscreen on a temporary HOME until its login screen is shown, then SIGTERM).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "test_support.h"

using namespace kolvex::test;

namespace {

const QString kAppId = QStringLiteral("io.kolvex.KolvexIpfs");

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
        const QString &workDir = {}, int timeoutMs = 240000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString(), QStringLiteral("%1 did not finish").arg(program)};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The environment of a collector's session reduced to what the app needs, with nothing of the
// build: no display, a bus that is not there, a HOME of its own.
QProcessEnvironment bareEnvironment(const QString &home)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=%1/no-bus").arg(home));
    return env;
}

// The module imports of the app's QML files (its own Kolvex.* modules left out).
QSet<QString> qmlImports(const QString &sourceDir)
{
    QSet<QString> imports;
    static const QRegularExpression line(QStringLiteral(R"(^import\s+([A-Za-z][\w.]*))"),
                                         QRegularExpression::MultilineOption);
    for (const QString &folder : {QStringLiteral("src/ui"), QStringLiteral("src/app")}) {
        QDirIterator it(sourceDir + u'/' + folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = line.globalMatch(text); m.hasNext();) {
                const QString module = m.next().captured(1);
                if (!module.startsWith(QLatin1String("Kolvex.")))
                    imports.insert(module);
            }
        }
    }
    return imports;
}

}  // namespace

class TestPackage : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QString m_deb;
    QString m_root;
    QString m_control;

    QString rootFile(const QString &relative) const { return m_root + u'/' + relative; }
    QString field(const QString &name) const
    {
        const QRegularExpression re(QStringLiteral("^%1: (.*)$").arg(name), QRegularExpression::MultilineOption);
        return re.match(m_control).captured(1).trimmed();
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli", "lintian"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is missing (make deps installs it)").arg(QLatin1String(tool))));
        }
        QVERIFY(m_work.isValid());
        const QString buildDir = qEnvironmentVariable("KOLVEX_BUILD_DIR");
        QVERIFY(!buildDir.isEmpty());
        // Into a folder of the test's own, so the package `make package` left in build/ stays.
        const QString out = m_work.filePath(QStringLiteral("out"));
        const Run cpack = run(QStringLiteral("cpack"),
                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                               buildDir + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out},
                              QProcessEnvironment::systemEnvironment(), buildDir);
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.out + cpack.err));
        const QStringList debs = QDir(out).entryList({QStringLiteral("kolvex-ipfs_*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        m_deb = out + u'/' + debs.constFirst();

        m_root = m_work.filePath(QStringLiteral("root"));
        const Run extract = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root});
        QVERIFY2(extract.exitCode == 0, qPrintable(extract.err));
        const Run info = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb});
        QVERIFY2(info.exitCode == 0, qPrintable(info.err));
        m_control = info.out;
        qInfo("%s (%lld bytes)\n%s", qPrintable(debs.constFirst()), QFileInfo(m_deb).size(), qPrintable(m_control));
    }

    // The files a collector gets, and nothing else (no test peers, benchmarks or test programs).
    void holdsExactlyTheAppsFiles()
    {
        QStringList files;
        QDirIterator it(m_root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(m_root).relativeFilePath(it.next()));
        files.sort();
        QStringList expected = {
            QStringLiteral("usr/bin/kolvex-ipfs"),
            QStringLiteral("usr/share/applications/%1.desktop").arg(kAppId),
            QStringLiteral("usr/share/doc/kolvex-ipfs/changelog.Debian.gz"),
            QStringLiteral("usr/share/doc/kolvex-ipfs/copyright"),
            QStringLiteral("usr/share/icons/hicolor/128x128/apps/%1.png").arg(kAppId),
            QStringLiteral("usr/share/icons/hicolor/256x256/apps/%1.png").arg(kAppId),
            QStringLiteral("usr/share/icons/hicolor/48x48/apps/%1.png").arg(kAppId),
            QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(kAppId),
            QStringLiteral("usr/share/man/man1/kolvex-ipfs.1.gz"),
            QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(kAppId),
        };
        expected.sort();
        QCOMPARE(files, expected);
        QVERIFY(QFileInfo(rootFile(QStringLiteral("usr/bin/kolvex-ipfs"))).isExecutable());
        for (int size : {48, 128, 256}) {
            const QImage icon(rootFile(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId)));
            QCOMPARE(icon.size(), QSize(size, size));
            // Drawn, not blank: the centre is the mark's opaque fill, the corner transparent.
            QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
            QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        }
    }

    void controlData()
    {
        QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("kolvex-ipfs"));
        QCOMPARE(field(QStringLiteral("Version")),
                 QStringLiteral("%1-%2").arg(QStringLiteral(KOLVEX_VERSION), QStringLiteral(KOLVEX_BUILD_NUMBER)));
        QCOMPARE(field(QStringLiteral("Section")), QStringLiteral("net"));
        QVERIFY(!field(QStringLiteral("Maintainer")).isEmpty());
        QVERIFY(m_control.contains(QStringLiteral("\nDescription: ")));

        QSet<QString> depends;
        for (const QString &dep : field(QStringLiteral("Depends")).split(u',', Qt::SkipEmptyParts))
            depends.insert(dep.trimmed().section(u' ', 0, 0));
        // From dpkg-shlibdeps: the libraries the program links.
        for (const char *lib : {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6quick6", "libqt6qml6",
                                "libqt6svg6", "libqt6network6", "libsqlite3-0"})
            QVERIFY2(depends.contains(QString::fromLatin1(lib)), lib);

        // Every QML module the app imports, and those they import in turn, comes with a package in
        // Depends: shlibdeps cannot see them, and a missing one leaves a blank window.
        const QString qmlDir = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
        QStringList queue = qmlImports(qEnvironmentVariable("KOLVEX_SOURCE_DIR")).values();
        QVERIFY(queue.contains(QStringLiteral("QtQuick.Controls.Basic")));
        QSet<QString> seen;
        while (!queue.isEmpty()) {
            const QString module = queue.takeFirst();
            if (seen.contains(module))
                continue;
            seen.insert(module);
            const QString qmldir = qmlDir + u'/' + QString(module).replace(u'.', u'/') + QStringLiteral("/qmldir");
            if (!QFile::exists(qmldir))
                continue;  // built into its parent module here (QtQml.Models)
            const Run owner = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), qmldir});
            QVERIFY2(owner.exitCode == 0, qPrintable(owner.err));
            const QString package = owner.out.section(u':', 0, 0).trimmed();
            QVERIFY2(depends.contains(package), qPrintable(QStringLiteral("%1 (imported as %2) is not in Depends").arg(package, module)));
            QFile f(qmldir);
            QVERIFY(f.open(QIODevice::ReadOnly));
            for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n')) {
                // "import X auto" loads with it; optional and default styles are not ours.
                if (l.startsWith(QLatin1String("import ")))
                    queue.append(l.section(u' ', 1, 1));
            }
        }
    }

    // The deployment settings chosen at configure time are compiled into the packaged program.
    void carriesTheBuildsDeployment()
    {
        QFile settings(qEnvironmentVariable("KOLVEX_DEPLOYMENT_FILE"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QJsonObject deployment = QJsonDocument::fromJson(settings.readAll()).object();
        QFile program(rootFile(QStringLiteral("usr/bin/kolvex-ipfs")));
        QVERIFY(program.open(QIODevice::ReadOnly));
        const QByteArray binary = program.readAll();
        for (const char *key : {"platformApiBaseUrl", "privacyUrl"}) {
            const QByteArray value = deployment.value(QLatin1String(key)).toString().toUtf8();
            QVERIFY2(!value.isEmpty() && binary.contains(value), key);
        }
    }

    void desktopEntryValidates()
    {
        const QString entry = rootFile(QStringLiteral("usr/share/applications/%1.desktop").arg(kAppId));
        const Run validate = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validate.exitCode == 0 && (validate.out + validate.err).trimmed().isEmpty(),
                 qPrintable(validate.out + validate.err));
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("\nExec=kolvex-ipfs\n")));
        QVERIFY(text.contains(QStringLiteral("\nIcon=%1\n").arg(kAppId)));
        QVERIFY(text.contains(QStringLiteral("\nCategories=Network;P2P;\n")));
    }

    void metainfoValidates()
    {
        const QString metainfo = rootFile(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(kAppId));
        // --no-net: the screenshot addresses are checked for form, not fetched.
        const Run validate = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                                  QStringLiteral("--pedantic"), metainfo});
        QVERIFY2(validate.exitCode == 0, qPrintable(validate.out + validate.err));
        QFile f(metainfo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("<release version=\"%1\"").arg(QStringLiteral(KOLVEX_VERSION))));
        QVERIFY(text.contains(QStringLiteral("<content_rating type=\"oars-1.1\"")));
        // The screenshots are the ones the end-to-end test takes of the real app.
        QFile e2e(qEnvironmentVariable("KOLVEX_SOURCE_DIR") + QStringLiteral("/tests/e2e/app/tst_app_e2e.cpp"));
        QVERIFY(e2e.open(QIODevice::ReadOnly));
        const QString e2eText = QString::fromUtf8(e2e.readAll());
        static const QRegularExpression image(QStringLiteral(R"(<image>https://[^<]+/(app-[\w-]+)\.png</image>)"));
        int images = 0;
        for (auto m = image.globalMatch(text); m.hasNext(); ++images) {
            const QString name = m.next().captured(1);
            QVERIFY2(e2eText.contains(QStringLiteral("\"%1\"").arg(name)), qPrintable(name));
        }
        QVERIFY(images >= 1);
    }

    void lintianFindsNoErrors()
    {
        const Run lintian = run(QStringLiteral("lintian"), {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), m_deb});
        qInfo("lintian:\n%s%s", qPrintable(lintian.out), qPrintable(lintian.err));
        QStringList errors;
        for (const QString &line : lintian.out.split(u'\n')) {
            if (line.startsWith(QLatin1String("E: ")))
                errors.append(line);
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY2(lintian.exitCode == 0 || lintian.exitCode == 2, qPrintable(lintian.err));
    }

    void unpackedProgramPrintsItsVersion()
    {
        QTemporaryDir home;
        const Run version = run(rootFile(QStringLiteral("usr/bin/kolvex-ipfs")), {QStringLiteral("--version")},
                                bareEnvironment(home.path()), home.path(), 20000);
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("Kolvex IPFS %1 (build %2)\n")
                                  .arg(QStringLiteral(KOLVEX_VERSION), QStringLiteral(KOLVEX_BUILD_NUMBER)));
        QCOMPARE(version.err, QString());
    }

    // Everything it needs is in the binary or installed: started outside the source and build
    // trees, with nothing of theirs in the environment, it draws the login screen.
    void unpackedProgramShowsTheLoginScreen()
    {
        QTemporaryDir home;
        QProcessEnvironment env = bareEnvironment(home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Firebase goes to a closed loopback port, should anything try before sign-in.
        const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        env.insert(QStringLiteral("FIRESTORE_EMULATOR_HOST"), nowhere);
        env.insert(QStringLiteral("FIREBASE_AUTH_EMULATOR_HOST"), nowhere);

        QProcess app;
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(home.path());
        QString out;
        QObject::connect(&app, &QProcess::readyReadStandardOutput, [&] { out += QString::fromUtf8(app.readAllStandardOutput()); });
        app.start(rootFile(QStringLiteral("usr/bin/kolvex-ipfs")), {});
        QVERIFY(app.waitForStarted());
        const bool shown = waitUntil([&] { return out.contains(QStringLiteral("[App] login screen shown")) ||
                                                  app.state() == QProcess::NotRunning; }, 60000)
                           && out.contains(QStringLiteral("[App] login screen shown"));
        const QString err = [&] { return QString::fromUtf8(app.readAllStandardError()); }();
        if (!shown) {
            app.kill();
            app.waitForFinished();
        }
        QVERIFY2(shown, qPrintable(out + err));
        QVERIFY2(!out.contains(QStringLiteral("[Fonts]")), qPrintable(out));

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        const QString allErr = err + QString::fromUtf8(app.readAllStandardError());
        // A QML file or import that could not be loaded says so here.
        QVERIFY2(!allErr.contains(QStringLiteral("qrc:/")) && !allErr.contains(QStringLiteral("is not installed")),
                 qPrintable(allErr));
        // Its files went to the temporary HOME.
        QVERIFY(QFile::exists(home.filePath(QStringLiteral(".kolvex-ipfs/kolvex_ipfs.db"))));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
