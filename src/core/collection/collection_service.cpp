#include "collection/collection_service.h"

#include "collection/document_format_error.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/firestore_query.h"
#include "util/logging.h"

namespace kolvex {

QList<SetDocument> setsFromSnapshot(const QuerySnapshot &snapshot)
{
    QList<SetDocument> sets;
    sets.reserve(snapshot.size());
    for (const DocumentSnapshot &document : snapshot)
        sets.append(SetDocument::fromSnapshot(document));
    return sets;
}

QList<OwnedPrint> printsFromSnapshot(const QuerySnapshot &snapshot)
{
    QList<OwnedPrint> prints;
    prints.reserve(snapshot.size());
    for (const DocumentSnapshot &document : snapshot)
        prints.append(OwnedPrint::fromSnapshot(document));
    return prints;
}

namespace {

// Converts a snapshot; on a document of the wrong shape, logs and returns nothing with the message.
template <typename Convert>
auto convertSnapshot(const QuerySnapshot &snapshot, Convert convert, const char *what, QString *error)
    -> std::optional<decltype(convert(snapshot))>
{
    try {
        return convert(snapshot);
    } catch (const DocumentFormatError &e) {
        qCInfo(lcCollection).noquote()
            << QStringLiteral("%1 snapshot rejected: %2").arg(QLatin1String(what), e.message());
        *error = e.message();
        return std::nullopt;
    }
}

}  // namespace

SetsStream::SetsStream(std::unique_ptr<FirestoreQuery> query, QObject *parent)
    : QObject(parent), m_query(std::move(query))
{
    connect(m_query.get(), &FirestoreQuery::valueChanged, this, [this](const QuerySnapshot &snapshot) {
        QString error;
        auto sets = convertSnapshot(snapshot, setsFromSnapshot, "sets", &error);
        if (!sets) {
            emit errorOccurred(error);
            return;
        }
        m_latest = *sets;
        emit valueChanged(*sets);
    });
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
        QString error;
        auto prints = convertSnapshot(snapshot, printsFromSnapshot, "prints", &error);
        if (!prints) {
            emit errorOccurred(error);
            return;
        }
        m_latest = *prints;
        emit valueChanged(*prints);
    });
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
