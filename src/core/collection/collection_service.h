#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "firebase/firestore/document_snapshot.h"

namespace kolvex {

class Firestore;
class FirestoreQuery;

// A live list of one kind of record from one query. Each value is the complete current list.
// A snapshot that fails to convert (a value of the wrong type) gives errorOccurred instead,
// and latest() keeps the last good list; the next snapshot is converted afresh. Query errors
// (a refused read) also arrive as errorOccurred. Destroying the stream or cancel() ends the query.
class SetsStream : public QObject {
    Q_OBJECT
public:
    explicit SetsStream(std::unique_ptr<FirestoreQuery> query, QObject *parent = nullptr);
    ~SetsStream() override;
    const std::optional<QList<SetDocument>> &latest() const { return m_latest; }
    void cancel();

signals:
    void valueChanged(const QList<kolvex::SetDocument> &sets);
    void errorOccurred(const QString &message);

private:
    std::unique_ptr<FirestoreQuery> m_query;
    std::optional<QList<SetDocument>> m_latest;
};

class PrintsStream : public QObject {
    Q_OBJECT
public:
    explicit PrintsStream(std::unique_ptr<FirestoreQuery> query, QObject *parent = nullptr);
    ~PrintsStream() override;
    const std::optional<QList<OwnedPrint>> &latest() const { return m_latest; }
    void cancel();

signals:
    void valueChanged(const QList<kolvex::OwnedPrint> &prints);
    void errorOccurred(const QString &message);

private:
    std::unique_ptr<FirestoreQuery> m_query;
    std::optional<QList<OwnedPrint>> m_latest;
};

// Converts every document of a snapshot in order; throws DocumentFormatError for the first bad one.
QList<SetDocument> setsFromSnapshot(const QuerySnapshot &snapshot);
QList<OwnedPrint> printsFromSnapshot(const QuerySnapshot &snapshot);

// Reads the collection of one project: the "sets" catalogue and the "prints" of one owner.
// Holds no state besides its fields; every call gives a new stream with a query of its own.
class CollectionService {
public:
    CollectionService(QString projectId, Firestore *firestore);

    const QString &projectId() const { return m_projectId; }
    Firestore *firestore() const { return m_firestore; }

    std::unique_ptr<SetsStream> setsStream() const;
    // The prints whose "ownerId" equals uid.
    std::unique_ptr<PrintsStream> userPrintsStream(const QString &uid) const;

private:
    QString m_projectId;
    Firestore *m_firestore;
};

}  // namespace kolvex
