import QtQuick

// A card: white, flat, hairline outline, extra-large corners.
Rectangle {
    color: KolTokens.surface
    radius: KolTokens.radiusXl
    border.width: 1
    border.color: KolTokens.border
}
