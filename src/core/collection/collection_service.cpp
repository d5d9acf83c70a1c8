#include "collection/collection_service.h"

#include <algorithm>

#include "collection/document_format_error.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/firestore_query.h"
#include "util/logging.h"

namespace kolvex {

namespace {

template <typename Record>
QList<Record> convertAll(const QuerySnapshot &snapshot, QStringList *skipped)
{
    if (skipped)
        return SnapshotConverter<Record>().convert(snapshot, *skipped);
    QList<Record> records;
    records.reserve(snapshot.size());
    for (const DocumentSnapshot &document : snapshot)
        records.append(Record::fromSnapshot(document));
    return records;
}

// Logs the skipped documents a snapshot did not have before (a document that stays bad is
// reported once, not at every snapshot); true when the list changed.
bool noteSkipped(QStringList &reported, QStringList now, const char *what)
{
    if (now == reported)
        return false;
    for (const QString &message : std::as_const(now)) {
        if (!reported.contains(message))
            qCWarning(lcCollection).noquote()
                << QStringLiteral("%1: a document was skipped: %2").arg(QLatin1String(what), message);
    }
    reported = std::move(now);
    return true;
}

}  // namespace

QList<SetDocument> setsFromSnapshot(const QuerySnapshot &snapshot, QStringList *skipped)
{
    return convertAll<SetDocument>(snapshot, skipped);
}

QList<OwnedPrint> printsFromSnapshot(const QuerySnapshot &snapshot, QStringList *skipped)
{
    return convertAll<OwnedPrint>(snapshot, skipped);
}

template <typename Record>
qsizetype SnapshotConverter<Record>::find(const QString &path, qsizetype next) const
{
    constexpr qsizetype kWindow = 16;  // documents removed between two snapshots, at most, found
    for (qsizetype i = next; i < std::min(next + kWindow, m_entries.size()); ++i) {
        if (m_entries.at(i).document.path == path)
            return i;
    }
    return -1;
}

template <typename Record>
QList<Record> SnapshotConverter<Record>::convert(const QuerySnapshot &snapshot, QStringList &skipped)
{
    // The last snapshot's entries move into the new list (no copies): each is found at most once.
    QList<Entry> entries;
    entries.reserve(snapshot.size());
    qsizetype next = 0;
    for (const DocumentSnapshot &document : snapshot) {
        const qsizetype found = find(document.path, next);
        if (found >= 0) {
            next = found + 1;
            if (m_entries.at(found).document == document) {
                entries.append(std::move(m_entries[found]));
                continue;
            }
        }
        Entry entry{document, std::nullopt, {}};
        try {
            entry.record = Record::fromSnapshot(document);
        } catch (const DocumentFormatError &e) {
            entry.skippedMessage = e.message();
        }
        entries.append(std::move(entry));
    }
    m_entries = std::move(entries);

    QList<Record> records;
    records.reserve(m_entries.size());
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.record)
            records.append(*entry.record);
        else
            skipped.append(entry.skippedMessage);
    }
    return records;
}

template class SnapshotConverter<SetDocument>;
template class SnapshotConverter<OwnedPrint>;

SetsStream::SetsStream(std::unique_ptr<FirestoreQuery> query, QObject *parent)
    : QObject(parent), m_query(std::move(query))
{
    connect(m_query.get(), &FirestoreQuery::valueChanged, this, [this](const QuerySnapshot &snapshot) {
        QStringList skipped;
        m_latest = m_converter.convert(snapshot, skipped);
        const bool changed = noteSkipped(m_skipped, std::move(skipped), "sets");
        emit valueChanged(*m_latest);
        if (changed)
            emit skippedChanged(m_skipped);
    });
    connect(m_query.get(), &FirestoreQuery::offlineChanged, this, &SetsStream::offlineChanged);
    connect(m_query.get(), &FirestoreQuery::errorOccurred, this, &SetsStream::errorOccurred);
}

SetsStream::~SetsStream() = default;

void SetsStream::cancel()
{
    m_query->cancel();
}

PrintsStream::PrintsStream(std::unique_ptr<FirestoreQuery> query, QObject *parent)
    : QObject(parent), m_query(std::move(query))
{
    connect(m_query.get(), &FirestoreQuery::valueChanged, this, [this](const QuerySnapshot &snapshot) {
        QStringList skipped;
        m_latest = m_converter.convert(snapshot, skipped);
        const bool changed = noteSkipped(m_skipped, std::move(skipped), "prints");
        emit valueChanged(*m_latest);
        if (changed)
            emit skippedChanged(m_skipped);
    });
    connect(m_query.get(), &FirestoreQuery::offlineChanged, this, &PrintsStream::offlineChanged);
    connect(m_query.get(), &FirestoreQuery::errorOccurred, this, &PrintsStream::errorOccurred);
}

PrintsStream::~PrintsStream() = default;

void PrintsStream::cancel()
{
    m_query->cancel();
}

CollectionService::CollectionService(QString projectId, Firestore *firestore)
    : m_projectId(std::move(projectId)), m_firestore(firestore)
{
}

std::unique_ptr<SetsStream> CollectionService::setsStream() const
{
    return std::make_unique<SetsStream>(m_firestore->listen(QuerySpec{QStringLiteral("sets"), std::nullopt}));
}

std::unique_ptr<PrintsStream> CollectionService::userPrintsStream(const QString &uid) const
{
    QuerySpec spec{QStringLiteral("prints"), QuerySpec::Equality{QStringLiteral("ownerId"), uid.toStdString()}};
    return std::make_unique<PrintsStream>(m_firestore->listen(std::move(spec)));
}

}  // namespace kolvex
