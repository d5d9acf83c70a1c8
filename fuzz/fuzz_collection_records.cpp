// Documents from wire bytes through the record conversions and the asset extraction: a
// document either converts or fails with DocumentFormatError; extraction either lists pairs or
// fails with AssetTypeError. Anything else escaping is a fault. Read in place from the same bytes
// (when the in-place reader accepts them), the records and errors are the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "collection/document_format_error.h"
#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "firebase/firestore/encoded_value.h"
#include "firebase/firestore/firestore_value.h"
#include "pinning/asset_extraction.h"

using namespace kolvex;

namespace {

// The set (as its items' ids and their content trees) or the error text.
std::string setOutcome(const DocumentSnapshot &snapshot)
{
    try {
        const SetDocument set = SetDocument::fromSnapshot(snapshot);
        std::string text = set.id.toStdString() + "|" + set.title.toStdString() + "|"
                           + set.imageUrl.value_or(QStringLiteral("-")).toStdString() + "|"
                           + set.imageCid.value_or(QStringLiteral("-")).toStdString();
        for (const VariantDocument &variant : set.variants)
            text += "|v:" + variant.variantId.toStdString() + "," + variant.title.toStdString() + ","
                    + variant.imageUrl.value_or(QStringLiteral("-")).toStdString() + ","
                    + variant.imageCid.value_or(QStringLiteral("-")).toStdString();
        for (const ItemDocument &item : set.items) {
            text += "|i:" + item.itemId.toStdString() + "," + item.title.toStdString() + ","
                    + std::to_string(item.contentFront.size());
            for (const ContentFront &front : item.contentFront)
                text += "," + front.imageUrl.value_or(QStringLiteral("-")).toStdString() + ","
                        + front.imageCid.value_or(QStringLiteral("-")).toStdString() + ","
                        + front.backgroundImageUrl.value_or(QStringLiteral("-")).toStdString() + ","
                        + front.backgroundImageCid.value_or(QStringLiteral("-")).toStdString();
            text += "," + (item.contentBack ? item.contentBack->dump() : "-") + ","
                    + (item.variantContentBack ? item.variantContentBack->dump() : "-");
        }
        return text;
    } catch (const DocumentFormatError &e) {
        return "error: " + e.message().toStdString();
    }
}

std::string printOutcome(const DocumentSnapshot &snapshot)
{
    try {
        const OwnedPrint print = OwnedPrint::fromSnapshot(snapshot);
        return print.itemId.toStdString() + "|" + print.variantId.toStdString();
    } catch (const DocumentFormatError &e) {
        return "error: " + e.message().toStdString();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    google::firestore::v1::Document document;
    if (!document.ParseFromArray(data, static_cast<int>(size)))
        return 0;
    const DocumentSnapshot snapshot = firestoreDocumentToSnapshot(document);
    try {
        (void)OwnedPrint::fromSnapshot(snapshot);
    } catch (const DocumentFormatError &) {
    }
    try {
        const SetDocument set = SetDocument::fromSnapshot(snapshot);
        for (const ItemDocument &item : set.items) {
            (void)contentFrontAssets(item);
            try {
                if (item.contentBack)
                    (void)extractUrlCidPairs(*item.contentBack);
                if (item.variantContentBack)
                    (void)extractUrlCidPairs(*item.variantContentBack);
            } catch (const AssetTypeError &) {
            }
        }
    } catch (const DocumentFormatError &) {
    }

    const std::string bytes(reinterpret_cast<const char *>(data), size);
    if (encodedDocumentIsPlain(bytes)) {
        const DocumentSnapshot encoded = DocumentSnapshot::fromEncoded(snapshot.path, snapshot.id, bytes);
        if (setOutcome(encoded) != setOutcome(snapshot) || printOutcome(encoded) != printOutcome(snapshot)
            || encoded.data().dump() != snapshot.data().dump())
            std::abort();
    }
    return 0;
}
