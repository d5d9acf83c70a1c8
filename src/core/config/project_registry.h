#pragma once

#include <QList>
#include <QString>

#include "firebase/firebase_options.h"

namespace kolvex {

// One platform project (a fandom) and how to reach it.
struct FirebaseProject {
    QString projectId;
    QString apiBaseUrl;
    FirebaseOptions options;
};

const FirebaseProject &primaryProject();
const QList<FirebaseProject> &secondaryProjects();
// A fresh list on every call: primary first, then the secondary projects in order.
QList<FirebaseProject> allProjects();

// Display name of a fandom; an unknown id is shown as itself.
QString fandomName(const QString &projectId);
// Accent colour (0xAARRGGBB); an unknown id gets the brand purple.
quint32 fandomColor(const QString &projectId);

inline constexpr quint32 kBrandColor = 0xFF2B06AD;

}  // namespace kolvex
