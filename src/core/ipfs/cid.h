#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace kolvex {

// The binary form of a CID text: a CIDv0 ("Qm…", base58btc without a prefix) decodes to its
// multihash, a CIDv1 in a multibase (b/B base32, z base58btc, k base36, f/F base16, u base64url)
// to version, codec and multihash. None when the text is not a readable CID.
// A CIDv0 and the CIDv1 of the same dag-pb multihash stay distinct: they are different CIDs.
std::optional<QByteArray> decodeCid(const QString &text);

// The bytes of a base58btc text (Bitcoin's alphabet, no multibase prefix); none for any other
// character.
std::optional<QByteArray> decodeBase58(QStringView text);

// Whether two CID texts name the same CID, whatever multibase each is written in. Texts that do
// not decode are compared as they are.
bool sameCid(const QString &a, const QString &b);

// A key for sets of CIDs: the binary form where the text decodes, else the text itself.
QByteArray cidKey(const QString &text);

}  // namespace kolvex
