#pragma once

// The app's own reader of CAR v1 archives (what the daemon's dag/export writes, or any other
// writer): the header's roots, then every block's CID, its bytes re-hashed and compared, and
// the DAG under the roots checked complete.

#include <QByteArray>
#include <QList>
#include <QString>

class QTextStream;

namespace kolvex {

struct CarCheck {
    bool ok = false;
    QString error;            // why the file is not a sound archive; empty when ok
    QList<QByteArray> roots;  // binary CIDs of the header
    int blocks = 0;
    qint64 bytes = 0;         // the file's size
};

// Reads the CAR file at path. It is sound when the header is a CAR v1 header, every section's
// block hashes (sha2-256, or identity) to its CID, every block reached from the roots through
// dag-pb links is in the file (in any order: writers differ), and (when expectedRoot is given,
// binary) that CID is its only root. CIDv0 and the CIDv1 of the same dag-pb multihash count as
// the same.
CarCheck checkCarFile(const QString &path, const QByteArray &expectedRoot = {});

// The command-line check: the file must be a sound archive whose root is the CID its file name
// is made of ("{cid}.car"). Writes one line saying what was found; 0 when sound, 1 otherwise.
int verifyCarFile(const QString &path, QTextStream &out);

// The binary CID in the form archives are named by: CIDv1 (a CIDv0 becomes CIDv1 dag-pb).
QByteArray canonicalCid(const QByteArray &binary);
// "b" + base32 lower case of a binary CIDv1: the text file names are made of.
QString cidV1Text(const QByteArray &binary);
// The archive file name of a CID text ("{canonical cid}.car"); empty when the text is no CID.
QString carFileName(const QString &cidText);

}  // namespace kolvex
