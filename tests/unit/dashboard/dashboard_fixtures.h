/*
 * Builds pins, items, variants, sets and owned prints for the dashboard tests, setting just the
 * fields passed in and leaving the others as each type initialises them.
 */
#pragma once

#include <QList>
#include <QString>

#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "store/pin.h"

namespace kolvex::test {

// Pins made without a cid all share the same one, so a test that looks at the cid or gateway
// address has to pass its own.
inline Pin makePin(const QString &nftId, const QString &url, PinStatus status = PinStatus::pending,
                   const QString &cid = QStringLiteral("bafy"))
{
    Pin pin;
    pin.nftId = nftId;
    pin.assetUrl = url;
    pin.cid = cid;
    pin.status = status;
    return pin;
}

inline ItemDocument makeItem(const QString &id, const QString &title)
{
    ItemDocument item;
    item.itemId = id;
    item.title = title;
    return item;
}

inline VariantDocument makeVariant(const QString &id, const QString &title)
{
    VariantDocument variant;
    variant.variantId = id;
    variant.title = title;
    return variant;
}

inline SetDocument makeSet(const QString &id, const QString &title, QList<ItemDocument> items,
                           QList<VariantDocument> variants)
{
    SetDocument set;
    set.id = id;
    set.title = title;
    // Both lists are by-value parameters, so moving them leaves the caller's untouched.
    set.items = std::move(items);
    set.variants = std::move(variants);
    return set;
}

inline OwnedPrint print(const QString &item, const QString &variant)
{
    return OwnedPrint{item, variant};
}

}  // namespace kolvex::test
