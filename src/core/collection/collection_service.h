#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "firebase/firestore/document_snapshot.h"

namespace kolvex {

class Firestore;
class FirestoreQuery;

// Converts the snapshots of one live query. A document the next snapshot brings unchanged keeps
// the record it had (its strings and lists shared with the last list's), so a snapshot costs the
// documents that changed, and whoever compares the lists finds the unchanged records equal at a
// glance. A document that did not convert is left out again, with its message.
template <typename Record>
class SnapshotConverter {
public:
    QList<Record> convert(const QuerySnapshot &snapshot, QStringList &skipped);

private:
    struct Entry {
        DocumentSnapshot document;
        std::optional<Record> record;
        QString skippedMessage;
    };
    // Position of the entry for path among the few from next on, or -1. Snapshots come in name
    // order, so a document kept is found there; one not found is converted again, which costs
    // time only.
    qsizetype find(const QString &path, qsizetype next) const;

    QList<Entry> m_entries;
};

// A live list of one kind of record from one query. Each value is the complete current list of
// the documents that convert: one of the wrong shape (a value of the wrong type) is left out,
// so the others keep updating, and skippedChanged() says which are left out (their messages,
// each logged once) whenever that changes. offlineChanged() says when the query's link drops
// and comes back (latest() stays meanwhile). Query errors (a refused read) arrive as
// errorOccurred. Destroying the stream or cancel() ends the query.
class SetsStream : public QObject {
    Q_OBJECT
public:
    explicit SetsStream(std::unique_ptr<FirestoreQuery> query, QObject *parent = nullptr);
    ~SetsStream() override;
    const std::optional<QList<SetDocument>> &latest() const { return m_latest; }
    const QStringList &skipped() const { return m_skipped; }
    void cancel();

signals:
    void valueChanged(const QList<kolvex::SetDocument> &sets);
    void skippedChanged(const QStringList &messages);
    void offlineChanged(bool offline);
    void errorOccurred(const QString &message);

private:
    std::unique_ptr<FirestoreQuery> m_query;
    SnapshotConverter<SetDocument> m_converter;
    std::optional<QList<SetDocument>> m_latest;
    QStringList m_skipped;
};

class PrintsStream : public QObject {
    Q_OBJECT
public:
    explicit PrintsStream(std::unique_ptr<FirestoreQuery> query, QObject *parent = nullptr);
    ~PrintsStream() override;
    const std::optional<QList<OwnedPrint>> &latest() const { return m_latest; }
    const QStringList &skipped() const { return m_skipped; }
    void cancel();

signals:
    void valueChanged(const QList<kolvex::OwnedPrint> &prints);
    void skippedChanged(const QStringList &messages);
    void offlineChanged(bool offline);
    void errorOccurred(const QString &message);

private:
    std::unique_ptr<FirestoreQuery> m_query;
    SnapshotConverter<OwnedPrint> m_converter;
    std::optional<QList<OwnedPrint>> m_latest;
    QStringList m_skipped;
};

// Converts every document of a snapshot in order. Without skipped, throws DocumentFormatError
// for the first bad one; with it, leaves bad ones out and appends their messages there.
QList<SetDocument> setsFromSnapshot(const QuerySnapshot &snapshot, QStringList *skipped = nullptr);
QList<OwnedPrint> printsFromSnapshot(const QuerySnapshot &snapshot, QStringList *skipped = nullptr);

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
