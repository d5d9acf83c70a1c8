// Documents from wire bytes through the record conversions and the asset extraction: a
// document either converts or fails with DocumentFormatError; extraction either lists pairs or
// fails with AssetTypeError. Anything else escaping is a fault.
#include <cstddef>
#include <cstdint>

#include "collection/document_format_error.h"
#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "firebase/firestore/firestore_value.h"
#include "pinning/asset_extraction.h"

using namespace kolvex;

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
    return 0;
}
