/*
 * Adapts the streams of a CollectionService to the feed types the dashboard reads. Each stream
 * method creates a feed, makes the service's stream its child and forwards four signals unchanged,
 * so the caller has a single object to own.
 */
#include "dashboard/collection_feed.h"

#include "collection/collection_service.h"

namespace kolvex {

QString CollectionServiceFeed::projectId() const
{
    return m_service->projectId();
}

std::unique_ptr<SetsFeed> CollectionServiceFeed::setsStream()
{
    auto feed = std::make_unique<SetsFeed>();
    // The stream is a child of the feed, so the query ends with it.
    SetsStream *stream = m_service->setsStream().release();
    // release() gave up the unique_ptr's ownership, so the parent must take it over here or the
    // stream would leak.
    stream->setParent(feed.get());
    QObject::connect(stream, &SetsStream::valueChanged, feed.get(), &SetsFeed::valueChanged);
    QObject::connect(stream, &SetsStream::skippedChanged, feed.get(), &SetsFeed::skippedChanged);
    QObject::connect(stream, &SetsStream::offlineChanged, feed.get(), &SetsFeed::offlineChanged);
    QObject::connect(stream, &SetsStream::errorOccurred, feed.get(), &SetsFeed::errorOccurred);
    return feed;
}

std::unique_ptr<PrintsFeed> CollectionServiceFeed::userPrintsStream(const QString &uid)
{
    auto feed = std::make_unique<PrintsFeed>();
    PrintsStream *stream = m_service->userPrintsStream(uid).release();
    // The same hand-over as for the sets: deleting the returned feed deletes this collector's
    // stream too.
    stream->setParent(feed.get());
    QObject::connect(stream, &PrintsStream::valueChanged, feed.get(), &PrintsFeed::valueChanged);
    QObject::connect(stream, &PrintsStream::skippedChanged, feed.get(), &PrintsFeed::skippedChanged);
    QObject::connect(stream, &PrintsStream::offlineChanged, feed.get(), &PrintsFeed::offlineChanged);
    QObject::connect(stream, &PrintsStream::errorOccurred, feed.get(), &PrintsFeed::errorOccurred);
    return feed;
}

}  // namespace kolvex
