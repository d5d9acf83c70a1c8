#pragma once

#include <QString>

namespace kolvex {

// One document of "prints": the collector owns item itemId in variant variantId.
struct OwnedPrint {
    QString itemId;
    QString variantId;

    bool operator==(const OwnedPrint &) const = default;
};

}  // namespace kolvex
