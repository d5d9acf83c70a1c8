#pragma once

#include <QString>

#include "firebase/firestore/document_snapshot.h"

namespace kolvex {

// One document of "prints": the collector owns item itemId in variant variantId.
struct OwnedPrint {
    QString itemId;
    QString variantId;

    bool operator==(const OwnedPrint &) const = default;

    // Throws DocumentFormatError when a key holds a value of the wrong type.
    static OwnedPrint fromSnapshot(const DocumentSnapshot &document);
};

}  // namespace kolvex
