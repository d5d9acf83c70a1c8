/*
 * Paints only what lies outside a rounded rectangle and leaves the middle untouched. A setter that
 * sees a real change stores it, emits its signal and schedules a repaint through update(), which
 * leads to paint().
 */
#include "corner_mask.h"

#include <QPainter>
#include <QPainterPath>

namespace kolvex::ui {

CornerMask::CornerMask(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CornerMask::setRadius(qreal value)
{
    // The comparison is relative, so from a radius of 0 even a tiny nonzero value counts as a
    // change.
    if (qFuzzyCompare(m_radius, value))
        return;
    m_radius = value;
    emit radiusChanged();
    update();
}

void CornerMask::setColor(const QColor &value)
{
    if (m_color == value)
        return;
    m_color = value;
    emit colorChanged();
    update();
}

void CornerMask::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty() || m_radius <= 0)
        return;
    // Odd-even fill of the box and the rounded box covers exactly the corners between them.
    QPainterPath corners;
    corners.setFillRule(Qt::OddEvenFill);
    corners.addRect(box);
    corners.addRoundedRect(box, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(corners, m_color);
}

}  // namespace kolvex::ui
