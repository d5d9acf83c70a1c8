// The daemon's config rewrite over any file content: it either leaves the file untouched and
// says so, or leaves a JSON object holding the settings.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "ipfs/kubo_config.h"

using namespace kolvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("config"));
    static const KuboConfigValues values = kuboConfigValues(15001, 18080, 14001);
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            std::abort();
    }
    const bool applied = applyConnectionLimits(path, values);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray after = file.readAll();
    if (!applied) {
        if (after != input)
            std::abort();
        return 0;
    }
    const auto config = nlohmann::ordered_json::parse(after.constBegin(), after.constEnd());
    if (!config.is_object() || config["Addresses"]["API"] != values.api.toStdString()
        || config["Swarm"]["ConnMgr"]["HighWater"] != 50)
        std::abort();
    return 0;
}
