#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>

#include <optional>

#include "dashboard/collection_feed.h"

namespace kolvex::test {

// A project whose collection is whatever the test sets. A new stream delivers the current lists
// on the next turn of the event loop (as a live query's first snapshot does); later values and
// errors go to every stream still open.
class ListFeed : public CollectionFeed {
public:
    explicit ListFeed(QString projectId) : m_projectId(std::move(projectId)) {}

    QString projectId() const override { return m_projectId; }

    std::unique_ptr<SetsFeed> setsStream() override
    {
        auto feed = std::make_unique<SetsFeed>();
        m_setsFeeds.append(feed.get());
        if (m_sets && m_deliver) {
            QPointer<SetsFeed> target = feed.get();
            const QList<SetDocument> value = *m_sets;
            QTimer::singleShot(0, feed.get(), [target, value] {
                if (target)
                    emit target->valueChanged(value);
            });
        }
        ++setsSubscriptions;
        return feed;
    }

    std::unique_ptr<PrintsFeed> userPrintsStream(const QString &uid) override
    {
        lastUid = uid;
        auto feed = std::make_unique<PrintsFeed>();
        m_printsFeeds.append(feed.get());
        if (m_prints && m_deliver) {
            QPointer<PrintsFeed> target = feed.get();
            const QList<OwnedPrint> value = *m_prints;
            QTimer::singleShot(0, feed.get(), [target, value] {
                if (target)
                    emit target->valueChanged(value);
            });
        }
        ++printsSubscriptions;
        return feed;
    }

    void setSets(const QList<SetDocument> &sets)
    {
        m_sets = sets;
        for (const auto &feed : std::as_const(m_setsFeeds)) {
            if (feed)
                emit feed->valueChanged(sets);
        }
    }
    void setPrints(const QList<OwnedPrint> &prints)
    {
        m_prints = prints;
        for (const auto &feed : std::as_const(m_printsFeeds)) {
            if (feed)
                emit feed->valueChanged(prints);
        }
    }
    void failSets(const QString &message)
    {
        for (const auto &feed : std::as_const(m_setsFeeds)) {
            if (feed)
                emit feed->errorOccurred(message);
        }
    }
    // Whether new streams deliver the current lists by themselves.
    void setDeliverOnSubscribe(bool deliver) { m_deliver = deliver; }
    int openStreams() const
    {
        int open = 0;
        for (const auto &feed : m_setsFeeds)
            open += feed ? 1 : 0;
        for (const auto &feed : m_printsFeeds)
            open += feed ? 1 : 0;
        return open;
    }

    int setsSubscriptions = 0;
    int printsSubscriptions = 0;
    QString lastUid;

private:
    QString m_projectId;
    std::optional<QList<SetDocument>> m_sets;
    std::optional<QList<OwnedPrint>> m_prints;
    bool m_deliver = true;
    QList<QPointer<SetsFeed>> m_setsFeeds;
    QList<QPointer<PrintsFeed>> m_printsFeeds;
};

}  // namespace kolvex::test
