#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace kolvex {

// One document of a query snapshot: its resource name, its id (the last path segment) and
// its fields, either as a value tree (see firestore_value.h for how Firestore values map onto
// it) or as the document's wire bytes as the Listen stream delivered them, which the record
// conversions read directly; data() then decodes the tree on first use. Either form is
// immutable and shared by every copy, so snapshots copy cheaply.
struct DocumentSnapshot {
    QString path;
    QString id;

    DocumentSnapshot() = default;
    DocumentSnapshot(QString path, QString id, nlohmann::ordered_json data)
        : path(std::move(path)), id(std::move(id)),
          m_data(std::make_shared<const nlohmann::ordered_json>(std::move(data)))
    {
    }
    // From a google.firestore.v1.Document message that encodedDocumentIsPlain() accepted.
    static DocumentSnapshot fromEncoded(QString path, QString id, std::string documentBytes);

    const nlohmann::ordered_json &data() const;
    // The Document message's bytes; nullptr for a snapshot made from a tree.
    const std::string *encoded() const;

    // Two encoded documents are equal when their fields were sent alike.
    bool operator==(const DocumentSnapshot &other) const;

private:
    struct Encoded;
    std::shared_ptr<const nlohmann::ordered_json> m_data;
    std::shared_ptr<const Encoded> m_encoded;
};

// The complete result of a query at one consistent point, in document name order.
using QuerySnapshot = QList<DocumentSnapshot>;

}  // namespace kolvex

Q_DECLARE_METATYPE(kolvex::DocumentSnapshot)
