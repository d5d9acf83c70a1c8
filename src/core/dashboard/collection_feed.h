#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "collection/owned_print.h"
#include "collection/set_document.h"

namespace kolvex {

class CollectionService;

// A live list of one project's sets; destroying it ends the subscription.
class SetsFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void valueChanged(const QList<kolvex::SetDocument> &sets);
    // The documents left out of the values because they could not be read (their messages).
    void skippedChanged(const QStringList &messages);
    // The link to the collection dropped (true) or came back (false); the last list stays.
    void offlineChanged(bool offline);
    void errorOccurred(const QString &message);
};

// A live list of the collector's prints in one project; destroying it ends the subscription.
class PrintsFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void valueChanged(const QList<kolvex::OwnedPrint> &prints);
    void skippedChanged(const QStringList &messages);
    void offlineChanged(bool offline);
    void errorOccurred(const QString &message);
};

// Where the dashboard reads one project's collection from.
class CollectionFeed {
public:
    virtual ~CollectionFeed() = default;
    virtual QString projectId() const = 0;
    virtual std::unique_ptr<SetsFeed> setsStream() = 0;
    virtual std::unique_ptr<PrintsFeed> userPrintsStream(const QString &uid) = 0;
};

// The feed of a project's CollectionService (its Firestore live queries).
class CollectionServiceFeed : public CollectionFeed {
public:
    explicit CollectionServiceFeed(const CollectionService *service) : m_service(service) {}
    QString projectId() const override;
    std::unique_ptr<SetsFeed> setsStream() override;
    std::unique_ptr<PrintsFeed> userPrintsStream(const QString &uid) override;

private:
    const CollectionService *m_service;
};

}  // namespace kolvex
