#pragma once

// What a screen reader would be handed: the accessible tree of a window, walked in process
// through QAccessible as Qt's own accessibility tests do.
#include <QAccessible>

#include <algorithm>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

namespace kolvex::test {

struct AccessibleNode {
    QAccessible::Role role;
    QString name;  // what a screen reader says the node is (spokenName)
    QString objectName;
    bool focusable = false;
};

// The name a screen reader has for `iface`. Qt 6.4 reports an empty name for every password
// field (QQuickAccessibleAttached::name() while passwordEdit is set); there the label is the
// description, which is what gets spoken.
inline QString spokenName(QAccessibleInterface *iface)
{
    if (!iface)
        return {};
    const QString name = iface->text(QAccessible::Name);
    if (name.isEmpty() && iface->state().passwordEdit)
        return iface->text(QAccessible::Description);
    return name;
}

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
    out.append({node->role(), spokenName(node), node->object() ? node->object()->objectName() : QString(),
                bool(node->state().focusable)});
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

inline void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    if (!item)
        return;
    if (item->objectName() == name)
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectItems(child, name, out);
}

// Whether the window shows where focus is: a visible focus ring (KolFocusRing) of the focused
// control, or, for a text field, its focused outline (2 px of brand).
inline bool focusShown(QQuickWindow *window)
{
    QQuickItem *focused = window->activeFocusItem();
    if (!focused)
        return false;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(focused);
    if (iface && iface->role() == QAccessible::EditableText)
        return true;
    QList<QQuickItem *> rings;
    collectItems(window->contentItem(), QStringLiteral("focusRing"), rings);
    return std::any_of(rings.begin(), rings.end(), [focused](QQuickItem *ring) {
        return ring->isVisible() && ring->property("control").value<QQuickItem *>() == focused;
    });
}

// The spoken name of the focused item, or "<objectName>" where it has none.
inline QString focusedName(QQuickWindow *window)
{
    QQuickItem *item = window->activeFocusItem();
    const QString name = item ? spokenName(QAccessible::queryAccessibleInterface(item)) : QString();
    return name.isEmpty() && item ? QStringLiteral("<%1>").arg(item->objectName()) : name;
}

// The stops Tab reaches from `start` (focused as by Tab), by spoken name, in order, until focus
// comes back round (or `limit` stops). Stops that showed no focus ring go to `withoutRing`.
inline QStringList tabRing(QQuickWindow *window, QQuickItem *start, QStringList *withoutRing = nullptr, int limit = 60)
{
    QStringList names;
    start->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_F24);  // a key nothing takes: from here focus is the keyboard's
    QQuickItem *first = window->activeFocusItem();
    auto visit = [&] {
        names.append(focusedName(window));
        if (withoutRing && !focusShown(window))
            withoutRing->append(names.last());
    };
    visit();
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        if (window->activeFocusItem() == first)
            break;
        visit();
    }
    return names;
}

}  // namespace kolvex::test
