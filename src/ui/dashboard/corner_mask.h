#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kolvex::ui {

// Rounds the corners of whatever lies beneath it by painting, in `color`, the four areas that
// fall outside a rounded rectangle of `radius` over its bounds. Laid over a picture on a flat
// fill of that colour, the picture reads as clipped to rounded corners.
class CornerMask : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit CornerMask(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    qreal radius() const { return m_radius; }
    void setRadius(qreal value);
    QColor color() const { return m_color; }
    void setColor(const QColor &value);

signals:
    void radiusChanged();
    void colorChanged();

private:
    qreal m_radius = 0;
    QColor m_color = Qt::white;
};

}  // namespace kolvex::ui
