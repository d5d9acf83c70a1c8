#pragma once

// The manifest an exported archive folder carries (manifest.json and manifest.csv): one entry
// per asset, saying where it comes from and which CAR file holds it.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace kolvex {

struct ManifestEntry {
    QString fandom;     // the fandom's name
    QString set;        // set id
    QString item;       // item id (empty for a set's own image)
    QString ownerKey;   // the pin row's owner key ("item:…", "variant:…", "set:…")
    QString assetUrl;
    QString cid;        // as the pin row holds it
    QString carFile;    // "{cid}.car", made from the CID alone
    qint64 size = 0;    // bytes of the CAR file
    QString sha256;     // hex SHA-256 of the CAR file
};

// manifest.json: {"entries": [{...}, ...]} with the columns as keys, 2-space indentation.
QByteArray manifestJson(const QList<ManifestEntry> &entries);
// manifest.csv: a header line, then one line per entry (RFC 4180 quoting; a cell that a
// spreadsheet would run as a formula gets a leading apostrophe).
QByteArray manifestCsv(const QList<ManifestEntry> &entries);
// The entries of a manifest.json; empty when it cannot be read. Entries whose CAR file name is
// not the one their CID gives are left out: a file name never comes from the manifest's text.
QList<ManifestEntry> readManifest(const QByteArray &manifestJsonText);

}  // namespace kolvex
