#include "ipfs/kubo_config.h"

#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include "network/multiaddr.h"

namespace kolvex {

KuboConfigValues kuboConfigValues(quint16 apiPort, quint16 gatewayPort, quint16 swarmPort)
{
    return KuboConfigValues{
        QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(apiPort),
        QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(gatewayPort),
        {QStringLiteral("/ip4/0.0.0.0/tcp/%1").arg(swarmPort), QStringLiteral("/ip6/::/tcp/%1").arg(swarmPort)},
    };
}

namespace {

// Creates an empty object under key when absent; false when the key holds something else.
bool ensureObject(nlohmann::ordered_json &parent, const char *key)
{
    if (!parent.contains(key))
        parent[key] = nlohmann::ordered_json::object();
    return parent[key].is_object();
}

}  // namespace

bool applyConnectionLimits(const QString &configPath, const KuboConfigValues &values)
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray original = file.readAll();
    file.close();

    try {
        auto config = nlohmann::ordered_json::parse(original.constBegin(), original.constEnd());
        if (!config.is_object())
            return false;
        // Every container is in place before any reference is taken: an insertion into an
        // ordered object moves its other members.
        if (!ensureObject(config, "Swarm") || !ensureObject(config["Swarm"], "ConnMgr") ||
            !ensureObject(config, "Addresses"))
            return false;

        auto &connMgr = config["Swarm"]["ConnMgr"];
        connMgr["Type"] = "basic";
        connMgr["HighWater"] = 50;
        connMgr["LowWater"] = 25;
        connMgr["GracePeriod"] = "20s";
        auto swarmAddresses = nlohmann::ordered_json::array();
        for (const auto &a : values.swarm)
            swarmAddresses.push_back(a.toStdString());
        auto &addresses = config["Addresses"];
        addresses["Swarm"] = swarmAddresses;
        addresses["API"] = values.api.toStdString();
        addresses["Gateway"] = values.gateway.toStdString();

        const auto text = config.dump(2);
        const QByteArray rewritten(text.data(), qsizetype(text.size()));
        if (rewritten == original)
            return true;
        // Written beside the original and renamed over it: a crash leaves the old or the new file.
        QSaveFile out(configPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(rewritten) != rewritten.size())
            return false;
        return out.commit();
    } catch (const nlohmann::json::exception &) {
        return false;
    }
}

QList<ExposedAddress> exposedControlAddresses(const QByteArray &configJson)
{
    QList<ExposedAddress> exposed;
    try {
        const auto config = nlohmann::json::parse(configJson.constBegin(), configJson.constEnd());
        if (!config.is_object() || !config.contains("Addresses") || !config["Addresses"].is_object())
            return exposed;
        const auto &addresses = config["Addresses"];
        for (const char *key : {"API", "RPC", "Gateway"}) {
            if (!addresses.contains(key))
                continue;
            const auto &value = addresses[key];
            const auto values = value.is_array() ? value : nlohmann::json::array({value});
            for (const auto &entry : values) {
                // null or "" switch the listener off; anything else but a text cannot be judged safe.
                if (entry.is_null() || (entry.is_string() && entry.get<std::string>().empty()))
                    continue;
                const QString address =
                    entry.is_string() ? QString::fromStdString(entry.get<std::string>()) : QString::fromStdString(entry.dump());
                if (!isLoopbackMultiaddr(address))
                    exposed.append({QStringLiteral("Addresses.%1").arg(QLatin1String(key)), address});
            }
        }
    } catch (const nlohmann::json::exception &) {
    }
    return exposed;
}

}  // namespace kolvex
