#include "archive/car_export.h"

#include <QFile>
#include <QTemporaryFile>

#include <filesystem>
#include <memory>
#include <system_error>

#include "archive/car_file.h"
#include "archive/sha256.h"
#include "ipfs/cid.h"
#include "net/http_error.h"
#include "util/disk_full.h"
#include "util/logging.h"

namespace kolvex {

namespace {

// The file system refused a write of the temporary file for want of space.
[[noreturn]] void throwDiskFull(const QDir &dir)
{
    const QString text = diskFullArchiveText(dir.absolutePath());
    qCWarning(lcArchive).noquote() << text;
    throw DiskFullError(text);
}

}  // namespace

QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    if (!hash.add(file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<CarExport> exportCarFile(NodeApi &node, QString cid, QDir dir, std::function<bool()> shouldStop)
{
    CarExport result;
    result.fileName = carFileName(cid);
    const auto expected = decodeCid(cid.trimmed());
    if (result.fileName.isEmpty() || !expected) {
        result.failure = QStringLiteral("not a CID");
        co_return result;
    }
    const QString target = dir.filePath(result.fileName);
    auto part = std::make_unique<QTemporaryFile>(dir.filePath(QStringLiteral(".%1.XXXXXX.part").arg(result.fileName)));
    if (!part->open())
        throw AppError(QStringLiteral("cannot write to %1 (%2)").arg(dir.absolutePath(), part->errorString()));
    // On any failure the temporary file goes with `part`: nothing half-written stays behind.
    bool full = false;
    try {
        co_await node.dagExport(cid, part.get(), std::move(shouldStop));
    } catch (const NodeError &e) {
        // The node's answer about this CID; anything else (no answer, no such call) reaches the caller.
        if (!e.answered() || dynamic_cast<const UnsupportedCallError *>(&e))
            throw;
        result.failure = e.message();
    } catch (const AppError &) {
        if (part->error() != QFileDevice::ResourceError)
            throw;
        full = true;
    }
    if (full)
        throwDiskFull(dir);
    if (!result.failure.isEmpty())
        co_return result;
    if (!part->flush()) {
        if (part->error() == QFileDevice::ResourceError)
            throwDiskFull(dir);
        throw AppError(QStringLiteral("cannot write to %1 (%2)").arg(dir.absolutePath(), part->errorString()));
    }
    const CarCheck check = checkCarFile(part->fileName(), *expected);
    if (!check.ok) {
        result.failure = QStringLiteral("the node's archive is not whole (%1)").arg(check.error);
        co_return result;
    }
    result.size = check.bytes;
    result.sha256 = fileSha256(part->fileName());
    part->close();
    std::error_code error;
    std::filesystem::rename(part->fileName().toStdString(), target.toStdString(), error);
    if (error)
        throw AppError(QStringLiteral("cannot write %1 (%2)").arg(target, QString::fromStdString(error.message())));
    part->setAutoRemove(false);
    co_return result;
}

}  // namespace kolvex
