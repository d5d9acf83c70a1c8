/*
 * Maps a pin to and from a JSON row, and its status and source to the texts stored in that row.
 * Both directions share the name functions, so each spelling is kept in one place. Reading is
 * strict about the identifying texts and lenient about status and source.
 */
#include "store/pin.h"

#include "util/app_error.h"

namespace kolvex {

QString pinStatusName(PinStatus status)
{
    switch (status) {
    case PinStatus::pending:
        return QStringLiteral("pending");
    case PinStatus::pinned:
        return QStringLiteral("pinned");
    case PinStatus::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn about an unhandled one.
    return QStringLiteral("pending");
}

QString pinSourceName(PinSource source)
{
    switch (source) {
    case PinSource::cdn:
        return QStringLiteral("cdn");
    case PinSource::network:
        return QStringLiteral("network");
    case PinSource::unknown:
        break;
    }
    return {};
}

// Matching is exact, and the empty name that pinSourceName gives for unknown comes back as
// unknown.
PinSource pinSourceOf(QStringView name)
{
    if (name == u"cdn")
        return PinSource::cdn;
    if (name == u"network")
        return PinSource::network;
    return PinSource::unknown;
}

// Must build the same key as Pin::pinKey, or lookups mixing the two would miss.
QString pinKey(const QString &nftId, const QString &assetUrl)
{
    return nftId + u'|' + assetUrl;
}

nlohmann::ordered_json Pin::toMap() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the column order.
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row["nft_id"] = nftId.toStdString();
    row["asset_url"] = assetUrl.toStdString();
    row["cid"] = cid.toStdString();
    row["pinned_at"] = pinnedAt ? nlohmann::ordered_json(pinnedAt->toText().toStdString()) : nullptr;
    row["status"] = pinStatusName(status).toStdString();
    row["error_message"] = errorMessage ? nlohmann::ordered_json(errorMessage->toStdString()) : nullptr;
    row["source"] = source == PinSource::unknown ? nlohmann::ordered_json(nullptr)
                                                 : nlohmann::ordered_json(pinSourceName(source).toStdString());
    row["source_note"] = sourceNote ? nlohmann::ordered_json(sourceNote->toStdString()) : nullptr;
    return row;
}

namespace {
QString requiredText(const nlohmann::ordered_json &row, const char *key)
{
    const auto it = row.find(key);
    // find also gives end() when row is not an object, so such input throws here too.
    if (it == row.end() || !it->is_string())
        throw AppError(QStringLiteral("Pin row: \"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}
}  // namespace

Pin Pin::fromMap(const nlohmann::ordered_json &row)
{
    Pin pin;
    pin.nftId = requiredText(row, "nft_id");
    pin.assetUrl = requiredText(row, "asset_url");
    pin.cid = requiredText(row, "cid");
    if (const auto it = row.find("pinned_at"); it != row.end() && !it->is_null()) {
        if (!it->is_string())
            throw AppError(QStringLiteral("Pin row: \"pinned_at\" is not a text"));
        // A number here has already thrown, but a text that does not parse just leaves pinnedAt
        // empty.
        pin.pinnedAt = DateTime::parse(QString::fromStdString(it->get<std::string>()));
    }
    pin.status = PinStatus::pending;
    if (const auto it = row.find("status"); it != row.end() && it->is_string()) {
        const auto text = it->get<std::string>();
        // A status missing from this list would be written by toMap yet read back as pending; so
        // is "Pinned", since case counts.
        for (auto s : {PinStatus::pending, PinStatus::pinned, PinStatus::error}) {
            if (pinStatusName(s).toStdString() == text) {
                pin.status = s;
                break;
            }
        }
    }
    if (const auto it = row.find("error_message"); it != row.end() && !it->is_null()) {
        if (!it->is_string())
            throw AppError(QStringLiteral("Pin row: \"error_message\" is not a text"));
        pin.errorMessage = QString::fromStdString(it->get<std::string>());
    }
    // Unlike error_message, a source or source_note of the wrong type is ignored and the field
    // keeps its default.
    if (const auto it = row.find("source"); it != row.end() && it->is_string())
        pin.source = pinSourceOf(QString::fromStdString(it->get<std::string>()));
    if (const auto it = row.find("source_note"); it != row.end() && it->is_string())
        pin.sourceNote = QString::fromStdString(it->get<std::string>());
    return pin;
}

}  // namespace kolvex
