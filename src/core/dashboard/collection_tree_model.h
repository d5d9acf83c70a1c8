#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <tuple>
#include <vector>

#include "dashboard/fandom_groups.h"

namespace kolvex {

// The visible rows of the collection tree of one fandom: set headers, item rows, variant rows and
// asset rows, in drawing order, with everything a row draws. Built from the controller's groups,
// expansion keys and search text; the controller owns all of them and tells the model when they
// change. Only rows that are shown exist here, so a ListView instantiates only what is on screen.
class CollectionTreeModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // Kind, as an int
        DepthRole,                    // 0 set, 1 item, 2 variant, 3 asset
        KeyRole,                      // expansion key ("s:" + set id, itemId, "v:" + variantId); pin key for assets
        TitleRole,                    // set, item or variant title; the file name for assets
        SubtitleRole,                 // "{n} assets", "{v} variants · {n} assets"; empty otherwise
        TotalCountRole,
        PinnedCountRole,
        ErrorCountRole,
        AnyInFlightRole,
        StatusLabelRole,              // groups: "Pinned", "Errors", "Pinning", "Partial", "Queued"
        StatusBackgroundRole,         // QColor
        StatusForegroundRole,         // QColor
        StatusKindRole,               // KolStatusIcon kind: "pinned", "pinning", "error", "queued"
        ProgressRole,                 // pinned / total, 0 when empty
        CounterTextRole,              // "{pinned}/{total}" ("{pinned}/{total} pinned" for sets)
        InitialsRole,                 // items only
        ImageUrlRole,                 // item: first contentFront image; variant: its image; asset: its URL
        FileNameRole,                 // assets only
        CidRole,
        TruncatedCidRole,
        PinStatusRole,                // assets: "pending", "pinned", "error"
        PinStatusLabelRole,           // assets: "error", "pinned", "pinning…", "queued"
        PinStatusColorRole,           // assets: QColor of that label
        ErrorMessageRole,             // assets: the failure text, or "No error details recorded."
        SourceTextRole,               // assets: where a pinned asset's bytes came from (CDN, IPFS peers); empty otherwise
        GatewayUrlRole,               // assets with a CID: the local gateway URL
        InFlightRole,                 // assets: the row's pin key is in flight
        HasPinActionRole,             // a pin control is offered (groups: some row not pinned; assets: not pinned)
        HasUnpinActionRole,           // assets: pinned
        ExpandedRole,
    };
    Q_ENUM(Role)

    // What a row shows; the delegates are chosen by it.
    enum class Kind : quint8 { Set, Item, Variant, Asset };
    Q_ENUM(Kind)

    struct Source {
        // The controller's group list (read through on every access, so row updates show at
        // once) and the position of the fandom shown; no list or -1: no rows.
        const QList<FandomGroup> *groups = nullptr;
        int fandomPosition = -1;
        const FandomGroup *group() const
        {
            return groups && fandomPosition >= 0 && fandomPosition < groups->size() ? &groups->at(fandomPosition)
                                                                                    : nullptr;
        }
        // The rows the groups were built over (their variant groups hold positions in it).
        const QList<Pin> *pins = nullptr;
        const QSet<QString> *expandedKeys = nullptr;
        const QSet<QString> *inFlightKeys = nullptr;
        QString search;
    };

    explicit CollectionTreeModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Where a pinned asset's bytes came from ("Pinned from the CDN."); empty for other rows.
    static QString sourceText(const Pin &pin);

    // New groups: every row is rebuilt (model reset).
    void resetSource(const Source &source);
    // Same groups, other expansion keys or search text: only the rows that come or go change.
    void relayout(const Source &source);
    // Same groups and source, the expansion key toggled: only the rows under the rows of that key
    // come or go.
    void applyExpansion(const QString &key);
    // Rows at these places (of any fandom) changed their figures or look.
    void refreshLocations(const QList<GroupLocation> &locations);
    void refreshAll();

    // Base of the asset links ("http://127.0.0.1:8080"): the daemon's own gateway.
    void setGatewayUrl(const QString &base) { m_gatewayUrl = base; }

    // The rows a row's pin control would pin (not pinned, in order); empty: no pin action.
    QList<Pin> pinnableRows(int row) const;
    Q_INVOKABLE void pinRow(int row);
    Q_INVOKABLE void unpinRow(int row);
    Q_INVOKABLE void toggleRow(int row);

signals:
    // A row's controls: pin its rows that are not pinned, unpin its pinned asset, open or close it.
    void pinRequested(const QList<Pin> &pins);
    void unpinRequested(const Pin &pin);
    void toggleRequested(const QString &expansionKey);

private:
    // One shown row: its place in the groups, -1 for the levels below its own. Rows are built in
    // drawing order, which is ascending (set, item, variant, pin): a place is found by binary
    // search, with no index to rebuild.
    struct Row {
        Kind kind;
        int set;
        int item;
        int variant;
        int pin;
        bool operator==(const Row &) const = default;
        bool operator<(const Row &o) const
        {
            return std::tie(set, item, variant, pin) < std::tie(o.set, o.item, o.variant, o.pin);
        }
    };

    static const QList<Pin> &pinRows(const Source &source);
    QList<Row> buildRows(const Source &source) const;
    // The rows shown under a row (and under those), by the source's expansions and search.
    void appendChildren(QList<Row> &rows, const Source &source, const Row &row) const;
    void appendSetChildren(QList<Row> &rows, const Source &source, int s) const;
    void appendItemChildren(QList<Row> &rows, const Source &source, int s, int i) const;
    void appendVariantChildren(QList<Row> &rows, const Source &source, int s, int i, int v) const;
    // Rows (shown or not) whose expansion key is key, in drawing order.
    QList<Row> rowsWithKey(const QString &key) const;
    int rowOf(const Row &row) const;
    bool rowValid(const Row &row) const;
    const PinStats *statsOf(const Row &row) const;
    QString expansionKey(const Row &row) const;
    bool isExpanded(const Row &row) const;
    const Pin *pinOf(const Row &row) const;

    Source m_source;
    QList<Row> m_rows;
    mutable QString m_keyBuffer;  // prefixed expansion keys are spelled here while rows are built
    // Rows by expansion key, per kind by the id after the prefix; chains in rows/next.
    struct KeyIndex {
        IdTable sets;
        IdTable items;
        IdTable variants;
        std::vector<Row> rows;
        std::vector<int> next;
        std::vector<int> last;  // of a chain's first entry: its last
        void add(IdTable &table, QStringView id, const Row &row);
    };
    mutable std::unique_ptr<KeyIndex> m_keyIndex;
    QString m_gatewayUrl = QStringLiteral("http://127.0.0.1:8080");
};

}  // namespace kolvex
