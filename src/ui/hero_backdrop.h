#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kolvex::ui {

// The hero card's ground: a rounded card filled with a radial gradient from its top-right
// corner (inner → middle → outer colour), with a large, faint, turned decoration image in that
// corner, clipped to the card's rounded outline.
class KolHeroBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    Q_PROPERTY(QColor innerColor READ innerColor WRITE setInnerColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor middleColor READ middleColor WRITE setMiddleColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor outerColor READ outerColor WRITE setOuterColor NOTIFY appearanceChanged)
    // A resource path such as ":/qt/qml/Kolvex/Ui/assets/smile-white.png".
    Q_PROPERTY(QString decoration READ decoration WRITE setDecoration NOTIFY appearanceChanged)
    Q_PROPERTY(qreal decorationOpacity READ decorationOpacity WRITE setDecorationOpacity NOTIFY appearanceChanged)
    Q_PROPERTY(qreal decorationAngle READ decorationAngle WRITE setDecorationAngle NOTIFY appearanceChanged)

public:
    explicit KolHeroBackdrop(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    qreal radius() const { return m_radius; }
    void setRadius(qreal value);
    QColor innerColor() const { return m_inner; }
    void setInnerColor(const QColor &value);
    QColor middleColor() const { return m_middle; }
    void setMiddleColor(const QColor &value);
    QColor outerColor() const { return m_outer; }
    void setOuterColor(const QColor &value);
    QString decoration() const { return m_decorationPath; }
    void setDecoration(const QString &value);
    qreal decorationOpacity() const { return m_decorationOpacity; }
    void setDecorationOpacity(qreal value);
    qreal decorationAngle() const { return m_decorationAngle; }
    void setDecorationAngle(qreal value);

signals:
    void appearanceChanged();

private:
    template <typename T>
    void assign(T &field, const T &value);

    qreal m_radius = 12;
    QColor m_inner;
    QColor m_middle;
    QColor m_outer;
    QString m_decorationPath;
    QImage m_decoration;
    qreal m_decorationOpacity = 0.12;
    qreal m_decorationAngle = -16;
};

}  // namespace kolvex::ui
