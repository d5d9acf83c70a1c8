// Dashboard grouping on a large synthetic collection: 20,000 pin rows over 5,000 variant groups.
// Prints the cost of building the groups and counts from scratch and of one Pin All progress
// event (one row replaced, the tree model told), each beside the 16 ms frame budget.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "dashboard/dashboard_controller.h"
#include "dashboard/groups_cache.h"

using namespace kolvex;

namespace {

constexpr int kSets = 50;
constexpr int kItemsPerSet = 25;
constexpr int kVariantsPerItem = 4;  // 50 * 25 * 4 = 5,000 variant groups
constexpr int kRowsPerVariant = 4;   // 20,000 rows
constexpr double kFrameBudgetMs = 16.0;

struct Synthetic {
    QList<SetDocument> sets;
    QList<OwnedPrint> prints;
    QList<Pin> pins;
};

Synthetic makeCollection()
{
    Synthetic c;
    for (int s = 0; s < kSets; ++s) {
        SetDocument set;
        set.id = QStringLiteral("set-%1").arg(s);
        set.title = QStringLiteral("Set %1").arg(kSets - s, 3, 10, QChar(u'0'));
        for (int i = 0; i < kItemsPerSet; ++i) {
            ItemDocument item;
            item.itemId = QStringLiteral("item-%1-%2").arg(s).arg(i);
            item.title = QStringLiteral("Item %1 %2").arg(s).arg(i);
            set.items.append(item);
            for (int v = 0; v < kVariantsPerItem; ++v) {
                VariantDocument variant;
                variant.variantId = QStringLiteral("variant-%1-%2-%3").arg(s).arg(i).arg(v);
                variant.title = QStringLiteral("Variant %1").arg(v);
                set.variants.append(variant);
                c.prints.append(OwnedPrint{item.itemId, variant.variantId});
                for (int r = 0; r < kRowsPerVariant; ++r) {
                    Pin pin;
                    pin.nftId = QStringLiteral("variant:") + variant.variantId;
                    pin.assetUrl = QStringLiteral("https://cdn.example/%1/%2.png").arg(variant.variantId).arg(r);
                    pin.cid = QStringLiteral("bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy");
                    pin.status = PinStatus::pending;
                    c.pins.append(pin);
                }
            }
        }
        c.sets.append(set);
    }
    return c;
}

class BenchFeed : public CollectionFeed {
public:
    explicit BenchFeed(const Synthetic *data) : m_data(data) {}
    QString projectId() const override { return QStringLiteral("bench-project"); }
    std::unique_ptr<SetsFeed> setsStream() override
    {
        auto feed = std::make_unique<SetsFeed>();
        SetsFeed *raw = feed.get();
        const auto sets = m_data->sets;
        QTimer::singleShot(0, raw, [raw, sets] { emit raw->valueChanged(sets); });
        return feed;
    }
    std::unique_ptr<PrintsFeed> userPrintsStream(const QString &) override
    {
        auto feed = std::make_unique<PrintsFeed>();
        PrintsFeed *raw = feed.get();
        const auto prints = m_data->prints;
        QTimer::singleShot(0, raw, [raw, prints] { emit raw->valueChanged(prints); });
        return feed;
    }

private:
    const Synthetic *m_data;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void report(const char *what, double ms)
{
    std::printf("%-58s %9.3f ms   (frame budget %.0f ms: %5.1f%%)\n", what, ms, kFrameBudgetMs, 100.0 * ms / kFrameBudgetMs);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Synthetic data = makeCollection();
    std::printf("[Bench] dashboard: %lld pin rows, %d variant groups\n", qlonglong(data.pins.size()),
                kSets * kItemsPerSet * kVariantsPerItem);

    // Groups and counts from scratch (pure functions over the indexes).
    QList<double> scratch;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        GroupsCache cache;
        cache.setCollection({QStringLiteral("bench-project")}, {data.sets}, {data.prints});
        cache.setPins(data.pins);
        cache.ensureBuilt();
        const FandomCounts counts = cache.countsFor(0);
        scratch.append(timer.nsecsElapsed() / 1e6);
        if (counts.total != data.pins.size() || cache.groups().size() != 1) {
            std::printf("[Bench] wrong grouping result\n");
            return 1;
        }
    }
    report("build groups and counts from scratch (median of 7)", median(scratch));

    // The whole controller: rows replaced, redraw with every row of the tree expanded.
    std::vector<std::unique_ptr<CollectionFeed>> feeds;
    feeds.push_back(std::make_unique<BenchFeed>(&data));
    DashboardController controller(std::move(feeds), nullptr, QStringLiteral("bench-user"));
    controller.start();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (controller.view() != DashboardController::View::Dashboard) {
        std::printf("[Bench] controller did not load\n");
        return 1;
    }
    for (const SetDocument &set : data.sets) {
        controller.toggleExpansion(QStringLiteral("s:") + set.id);
        for (const ItemDocument &item : set.items)
            controller.toggleExpansion(item.itemId);
        for (const VariantDocument &variant : set.variants)
            controller.toggleExpansion(QStringLiteral("v:") + variant.variantId);
    }
    QList<double> reload;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        controller.setPins(data.pins);
        reload.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("[Bench] visible tree rows: %d\n", controller.tree()->rowCount());
    report("controller: all rows reloaded, tree rebuilt (median of 7)", median(reload));

    // One progress event: a row replaced, its groups, counts and model rows updated.
    QList<double> events;
    const int eventCount = 2000;
    for (int e = 0; e < eventCount; ++e) {
        Pin pin = data.pins.at((e * 7919) % data.pins.size());
        pin.status = (e / data.pins.size()) % 2 == 0 ? PinStatus::pinned : PinStatus::pending;
        QElapsedTimer timer;
        timer.start();
        controller.applyPinUpdate(pin);
        events.append(timer.nsecsElapsed() / 1e6);
    }
    report("one progress event: row replaced, model updated (median)", median(events));
    std::sort(events.begin(), events.end());
    report("one progress event (99th percentile)", events.at(int(events.size() * 0.99)));
    std::printf("[Bench] shown: %d/%d pinned\n", controller.hero()->pinned(), controller.hero()->total());
    return 0;
}
