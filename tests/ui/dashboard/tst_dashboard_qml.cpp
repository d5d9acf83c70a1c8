#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "fonts.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { kolvex::ui::loadFonts(); }
    // Qt 6.4 does not look in the resource file system for imports by default.
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_dashboard_qml, Setup)

#include "tst_dashboard_qml.moc"
