#include "archive/archive_manifest.h"

#include <nlohmann/json.hpp>

#include "archive/car_file.h"

namespace kolvex {

namespace {

const char *const kColumns[] = {"fandom", "set", "item", "ownerKey", "assetUrl", "cid", "carFile", "size", "sha256"};

QStringList cells(const ManifestEntry &e)
{
    return {e.fandom, e.set, e.item, e.ownerKey, e.assetUrl, e.cid, e.carFile, QString::number(e.size), e.sha256};
}

QString csvCell(QString cell)
{
    if (!cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()))
        cell.prepend(u'\'');
    if (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r'))
        cell = u'"' + cell.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return cell;
}

}  // namespace

QByteArray manifestJson(const QList<ManifestEntry> &entries)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto &e : entries) {
        nlohmann::ordered_json row;
        const QStringList values = cells(e);
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            if (QLatin1String(kColumns[c]) == u"size")
                row[kColumns[c]] = e.size;
            else
                row[kColumns[c]] = values[c].toStdString();
        }
        list.push_back(std::move(row));
    }
    nlohmann::ordered_json doc;
    doc["entries"] = std::move(list);
    return QByteArray::fromStdString(doc.dump(2)) + '\n';
}

QByteArray manifestCsv(const QList<ManifestEntry> &entries)
{
    QStringList lines;
    QStringList header;
    for (const char *column : kColumns)
        header << QLatin1String(column);
    lines << header.join(u',');
    for (const auto &e : entries) {
        QStringList row;
        for (const QString &cell : cells(e))
            row << csvCell(cell);
        lines << row.join(u',');
    }
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QList<ManifestEntry> readManifest(const QByteArray &manifestJsonText)
{
    QList<ManifestEntry> entries;
    const auto doc = nlohmann::json::parse(manifestJsonText.constData(), manifestJsonText.constData() + manifestJsonText.size(),
                                           nullptr, false);
    if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_array())
        return entries;
    auto text = [](const nlohmann::json &entry, const char *key) {
        const auto it = entry.find(key);
        return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    for (const auto &entry : doc["entries"]) {
        if (!entry.is_object())
            continue;
        ManifestEntry e;
        e.fandom = text(entry, "fandom");
        e.set = text(entry, "set");
        e.item = text(entry, "item");
        e.ownerKey = text(entry, "ownerKey");
        e.assetUrl = text(entry, "assetUrl");
        e.cid = text(entry, "cid");
        e.carFile = text(entry, "carFile");
        e.sha256 = text(entry, "sha256");
        const auto size = entry.find("size");
        e.size = size != entry.end() && size->is_number_integer() ? size->get<qint64>() : 0;
        if (e.carFile.isEmpty() || e.carFile != carFileName(e.cid))
            continue;
        entries.append(e);
    }
    return entries;
}

}  // namespace kolvex
