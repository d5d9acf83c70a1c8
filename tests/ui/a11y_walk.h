#pragma once

// What a screen reader would be handed: the accessible tree of a window, walked in process
// through QAccessible as Qt's own accessibility tests do.
#include <QAccessible>
#include <QQuickWindow>
#include <QStringList>

namespace kolvex::test {

struct AccessibleNode {
    QAccessible::Role role;
    QString name;
    QString objectName;
};

inline bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::TreeItem:
    case QAccessible::ListItem:
    case QAccessible::PageTab:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

inline void collectAccessible(QAccessibleInterface *node, QList<AccessibleNode> &out, int depth = 0)
{
    if (!node || !node->isValid() || depth > 64)
        return;
    if (node->state().invisible)
        return;
    out.append({node->role(), node->text(QAccessible::Name),
                node->object() ? node->object()->objectName() : QString()});
    for (int i = 0; i < node->childCount(); ++i)
        collectAccessible(node->child(i), out, depth + 1);
}

// Every visible accessible node of the window, depth first.
inline QList<AccessibleNode> accessibleNodes(QQuickWindow *window)
{
    QAccessible::setActive(true);
    QList<AccessibleNode> nodes;
    collectAccessible(QAccessible::queryAccessibleInterface(window), nodes);
    return nodes;
}

// "role objectName" of each interactive node without a name.
inline QStringList unnamedInteractive(const QList<AccessibleNode> &nodes)
{
    QStringList unnamed;
    for (const AccessibleNode &n : nodes) {
        if (isInteractive(n.role) && n.name.trimmed().isEmpty())
            unnamed.append(QStringLiteral("role %1 %2").arg(int(n.role)).arg(n.objectName));
    }
    return unnamed;
}

inline int namedInteractiveCount(const QList<AccessibleNode> &nodes)
{
    int count = 0;
    for (const AccessibleNode &n : nodes)
        count += isInteractive(n.role) && !n.name.trimmed().isEmpty();
    return count;
}

// The accessible names of the items Tab reaches from `start`, in order, until focus comes back
// round (or `limit` stops); Shift+Tab must walk the same ring backwards.
inline QStringList tabRing(QQuickWindow *window, QQuickItem *start, int limit = 40)
{
    QStringList names;
    start->forceActiveFocus(Qt::TabFocusReason);
    auto nameOf = [](QQuickItem *item) {
        QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        const QString name = iface ? iface->text(QAccessible::Name) : QString();
        return name.isEmpty() && item ? QStringLiteral("<%1>").arg(item->objectName()) : name;
    };
    QQuickItem *first = window->activeFocusItem();
    names.append(nameOf(first));
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *now = window->activeFocusItem();
        if (now == first)
            break;
        names.append(nameOf(now));
    }
    return names;
}

}  // namespace kolvex::test
