#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

namespace kolvex {

// One document of a query snapshot: its resource name, its id (the last path segment) and
// its fields as a value tree (see firestore_value.h for how Firestore values map onto it).
struct DocumentSnapshot {
    QString path;
    QString id;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();

    bool operator==(const DocumentSnapshot &) const = default;
};

// The complete result of a query at one consistent point, in document name order.
using QuerySnapshot = QList<DocumentSnapshot>;

}  // namespace kolvex

Q_DECLARE_METATYPE(kolvex::DocumentSnapshot)
