#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kolvex::ui {

// The deployment values the screens need (privacy page, web app) and the version text,
// read once from the compiled-in settings.
class KolvexConfig : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString privacyUrl READ privacyUrl CONSTANT)
    Q_PROPERTY(QString webAppUrl READ webAppUrl CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    explicit KolvexConfig(QObject *parent = nullptr);

    QString privacyUrl() const { return m_privacyUrl; }
    QString webAppUrl() const { return m_webAppUrl; }
    QString appVersion() const { return m_appVersion; }

private:
    QString m_privacyUrl;
    QString m_webAppUrl;
    QString m_appVersion;
};

}  // namespace kolvex::ui
