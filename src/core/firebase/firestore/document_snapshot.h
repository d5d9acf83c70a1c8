#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace kolvex {

// One document of a query snapshot: its resource name, its id (the last path segment) and
// its fields as a value tree (see firestore_value.h for how Firestore values map onto it).
// The tree is immutable and shared by every copy, so snapshots copy cheaply.
struct DocumentSnapshot {
    QString path;
    QString id;

    DocumentSnapshot() = default;
    DocumentSnapshot(QString path, QString id, nlohmann::ordered_json data)
        : path(std::move(path)), id(std::move(id)),
          m_data(std::make_shared<const nlohmann::ordered_json>(std::move(data)))
    {
    }

    const nlohmann::ordered_json &data() const
    {
        static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
        return m_data ? *m_data : empty;
    }

    bool operator==(const DocumentSnapshot &other) const
    {
        return path == other.path && id == other.id && (m_data == other.m_data || data() == other.data());
    }

private:
    std::shared_ptr<const nlohmann::ordered_json> m_data;
};

// The complete result of a query at one consistent point, in document name order.
using QuerySnapshot = QList<DocumentSnapshot>;

}  // namespace kolvex

Q_DECLARE_METATYPE(kolvex::DocumentSnapshot)
