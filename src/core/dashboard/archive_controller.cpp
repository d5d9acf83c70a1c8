/*
 * Runs three long jobs as coroutines: garbage collection on the node, a check of the pinned rows
 * and a CAR export. A job first asks actionsEnabled(), takes the gate's turn with begin(), reports
 * through progress() and gives the turn back with end(). The gate holds which job runs and how far
 * it is, so the property getters read it from there. The cancel request is kept here, and the jobs
 * poll it through a stop callback. The m_alive flag is shared with the jobs and tells a resumed
 * one whether the controller still exists.
 */
#include "dashboard/archive_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include "archive/archive_manifest.h"
#include "archive/car_export.h"
#include "archive/car_file.h"
#include "config/project_registry.h"
#include "dashboard/confirm_broker.h"
#include "dashboard/groups_cache.h"
#include "dashboard/run_log.h"
#include "dashboard/toaster.h"
#include "ipfs/cid.h"
#include "ipfs/kubo_service.h"
#include "net/http_error.h"
#include "pinning/asset_keys.h"
#include "pinning/pin_service.h"
#include "util/logging.h"

namespace kolvex {

namespace {

// Where an owner key sits in the collection: fandom, set and item of its row.
struct Place {
    QString projectId;
    QString set;
    QString item;
};

// Flattens the tree of fandoms, sets, items and variants into one lookup by owner key. A set's
// place has an empty item, and a variant's place carries the id of its item, so a variant's asset
// is listed under that item in the manifest.
QHash<QString, Place> placesOf(const QList<FandomGroup> &groups)
{
    QHash<QString, Place> places;
    for (const FandomGroup &fandom : groups) {
        for (const SetGroup &set : fandom.setGroups) {
            places.insert(setOwnerKey(set.set.id), Place{fandom.projectId, set.set.id, {}});
            for (const ItemGroup &item : set.itemGroups) {
                places.insert(itemOwnerKey(item.item.itemId), Place{fandom.projectId, set.set.id, item.item.itemId});
                for (const VariantGroup &variant : item.variantGroups) {
                    places.insert(variantOwnerKey(variant.variant.variantId),
                                  Place{fandom.projectId, set.set.id, item.item.itemId});
                }
            }
        }
    }
    return places;
}

// Writes a file of the archive folder whole or not at all.
bool writeAtomically(const QString &path, const QByteArray &bytes, QString &error)
{
    // QSaveFile writes to a temporary file and replaces the target on commit(). If a step fails,
    // the file that was there before stays as it was. A short write counts as a failure too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

QString sizeText(qint64 bytes)
{
    // Negative counts are clamped to zero. Free space passes the size before minus the size after,
    // which drops below zero when the repo grew meanwhile: 100 before and 150 after gives -50,
    // shown as zero.
    return QLocale().formattedDataSize(std::max<qint64>(bytes, 0), 1, QLocale::DataSizeSIFormat);
}

ArchiveController::ArchiveController(const GroupsCache &rows, PinService *pinService, KuboService *kubo,
                                     OperationGate *gate, Toaster *toaster, ConfirmBroker *confirm, QObject *parent)
    : QObject(parent),
      m_rows(rows),
      m_pinService(pinService),
      m_kubo(kubo),
      m_gate(gate),
      m_toaster(toaster),
      m_confirm(confirm)
{
    // Whether the actions are offered follows the gate and the daemon.
    connect(m_gate, &OperationGate::changed, this, &ArchiveController::changed);
    // The gate also reports the progress of Pin All. The running() test keeps those steps from
    // refreshing this object's properties.
    connect(m_gate, &OperationGate::progressChanged, this, [this] {
        if (running())
            emit changed();
    });
    if (m_kubo)
        connect(m_kubo, &KuboService::changed, this, &ArchiveController::changed);
}

ArchiveController::~ArchiveController()
{
    *m_alive = false;
}

// True just for the three jobs of this class. A Pin All holds the same gate but does not count, so
// done() and total() stay 0 and end() leaves its turn alone.
bool ArchiveController::running() const
{
    switch (m_gate->current()) {
    case OperationGate::Operation::Verify:
    case OperationGate::Operation::Export:
    case OperationGate::Operation::FreeSpace:
        return true;
    case OperationGate::Operation::None:
    case OperationGate::Operation::PinAll:
        break;
    }
    return false;
}

QString ArchiveController::activity() const
{
    switch (m_gate->current()) {
    case OperationGate::Operation::Verify:
        return QStringLiteral("verify");
    case OperationGate::Operation::Export:
        return QStringLiteral("export");
    case OperationGate::Operation::FreeSpace:
        return QStringLiteral("gc");
    case OperationGate::Operation::None:
    case OperationGate::Operation::PinAll:
        break;
    }
    return {};
}

int ArchiveController::done() const
{
    return running() ? m_gate->done() : 0;
}

int ArchiveController::total() const
{
    return running() ? m_gate->total() : 0;
}

// A job without a known total gets the plain label. Free space begins with total 0 and shows
// "Cancel"; a verify at 3 of 12 rows shows "Cancel (3/12)".
QString ArchiveController::cancelButtonText() const
{
    if (total() < 1)
        return tr("Cancel");
    return tr("Cancel (%1/%2)").arg(done()).arg(total());
}

// Verify stands in for all three jobs when the gate is asked. The answer can be out of date by the
// time a job starts, so begin() asks the gate again.
bool ArchiveController::actionsEnabled() const
{
    return m_kubo && m_kubo->status() == KuboService::KuboStatus::Ready &&
           m_gate->mayBegin(OperationGate::Operation::Verify);
}

NodeApi &ArchiveController::node() const
{
    return m_pinService->node();
}

// Takes the gate's turn, or returns false and changes nothing. The cancel flag is cleared here so
// that a request meant for an earlier job cannot stop the new one. After a true result the job
// must reach end(), or the turn stays taken.
bool ArchiveController::begin(OperationGate::Operation operation, int total)
{
    if (!m_gate->begin(operation))
        return false;
    m_cancelRequested = false;
    m_gate->setProgress(0, total);
    emit changed();
    return true;
}

// Moves the done count and keeps the total that begin() set, then shows the same step as a toast.
void ArchiveController::progress(int done, const QString &toast)
{
    m_gate->setProgress(done, m_gate->total());
    m_toaster->show(toast, false);
}

void ArchiveController::end()
{
    m_cancelRequested = false;
    if (running())
        m_gate->end(m_gate->current());
}

// Sets the flag and returns at once; the job ends later, when it next polls its stop callback.
// Until then running() stays true. A second request for the same job is ignored.
void ArchiveController::cancel()
{
    if (!running() || m_cancelRequested)
        return;
    m_cancelRequested = true;
    emit changed();
}

void ArchiveController::freeSpace()
{
    // The returned task is dropped here. A QCoro task starts at once and runs on without an owner,
    // which is why the jobs guard themselves with m_alive.
    freeSpaceTask();
}

void ArchiveController::verifyPins()
{
    verifyPinsTask();
}

// Accepts a file URL or a bare path. A path such as "/data/export" has no file scheme, so
// isLocalFile() is false and its text is used as it stands.
void ArchiveController::exportArchive(const QUrl &folder, bool allFandoms)
{
    exportArchiveTask(folder.isLocalFile() ? folder.toLocalFile() : folder.toString(), allFandoms);
}

// ---------------------------------------------------------------- free space

QCoro::Task<> ArchiveController::freeSpaceTask()
{
    // This copy of the shared pointer lives in the coroutine frame, so the flag can still be read
    // after the controller is gone. Reading it through the member would touch a destroyed object.
    const auto alive = m_alive;
    if (!actionsEnabled())
        co_return;
    QString title = tr("Free space?");
    QString text = tr("Remove blocks no pinned asset needs? Pinned assets are kept.");
    auto question = m_confirm->confirm(std::move(title), std::move(text), tr("Cancel"),
                                         tr("Free space"));
    const bool yes = co_await std::move(question);
    // The question may stay open for a long time. The order of the tests matters: m_alive comes
    // before begin(), which uses members, and begin() refuses if another operation took the gate
    // in the meantime.
    if (!yes || !*alive || !begin(OperationGate::Operation::FreeSpace, 0))
        co_return;
    progress(0, tr("Freeing space…"));
    NodeApi &node = this->node();
    try {
        // The size before the collection, kept to work out what was freed.
        const RepoStat before = co_await node.repoStat(true);
        if (!*alive)
            co_return;
        ArchiveController *self = this;
        // Both callbacks may be called while this job is suspended, so they look at the flag
        // before they use self. The removed count goes into the gate as done while the total stays
        // 0, so 37 removed blocks show in the toast but not on the button.
        std::function<void(int)> onRemoved = [alive, self](int removed) {
            if (*alive)
                self->progress(removed, tr("Freeing space… %n blocks removed.", nullptr, removed));
        };
        std::function<bool()> stop = [alive, self] { return !*alive || self->m_cancelRequested; };
        const int removed = co_await node.repoGc(std::move(onRemoved), std::move(stop));
        if (!*alive)
            co_return;
        // Measured again because the collection reports a number of blocks, not bytes. With
        // 5,000,000 bytes before and 3,800,000 after, the toast reports 1.2 MB.
        const RepoStat after = co_await node.repoStat(true);
        if (!*alive)
            co_return;
        if (m_kubo)
            m_kubo->noteRepoSize(after.size);
        qCInfo(lcArchive).noquote() << QStringLiteral("repo/gc removed %1 blocks, %2 -> %3 bytes")
                                           .arg(removed).arg(before.size).arg(after.size);
        m_toaster->show(tr("Freed %1.").arg(sizeText(before.size - after.size)), true, true);
    } catch (...) {
        // An error that arrives after a cancel request is reported as the cancellation, not as a
        // failure.
        if (*alive)
            m_toaster->show(m_cancelRequested ? tr("Free space cancelled.")
                                                     : tr("Free space failed: %1").arg(errorText(std::current_exception())),
                                   false, true);
    }
    // Reached after success and after an error alike, so a failed job also gives the gate back.
    if (*alive)
        end();
}

// ---------------------------------------------------------------- verify

QCoro::Task<> ArchiveController::verifyPinsTask()
{
    const auto alive = m_alive;
    if (!actionsEnabled())
        co_return;
    // A copy of the pinned rows, taken before the turn begins. The job works on this list to the
    // end, even if the cache changes while it waits for the node.
    QList<Pin> rows;
    for (const Pin &pin : m_rows.pins()) {
        if (pin.status == PinStatus::pinned)
            rows.append(pin);
    }
    const int n = int(rows.size());
    if (!begin(OperationGate::Operation::Verify, n))
        co_return;
    RunLog log(lcArchive, QStringLiteral("Verify"));
    log.started(QStringLiteral("%1 pinned assets").arg(n));
    progress(0, tr("Verifying %1/%2…").arg(0).arg(n));
    ArchiveController *self = this;
    std::function<bool()> stop = [alive, self] { return !*alive || self->m_cancelRequested; };
    NodeApi &node = this->node();

    // Row key -> why it is not complete on the node.
    QHash<QString, QString> broken;
    // Stays false unless a check ran to its end without a cancel. The rows are changed just in
    // that case.
    bool finished = false;
    try {
        // Stays empty if the node does not support the call, which selects the slower check per
        // CID below. Other errors leave for the outer handler and end the job.
        std::optional<QHash<QByteArray, QString>> verified;
        try {
            std::function<void(int)> onVerified = [alive, self, n](int count) {
                // The node's count can go past the number of rows here, so it is capped: with n =
                // 10, a count of 14 is shown as 10/10.
                if (*alive)
                    self->progress(std::min(count, n), tr("Verifying %1/%2…").arg(std::min(count, n)).arg(n));
            };
            verified = co_await node.pinVerify(std::move(onVerified), stop);
        } catch (const UnsupportedCallError &) {
            // A node without pin/verify: whether each CID is pinned is all it can tell.
        }
        if (!*alive)
            co_return;
        if (verified) {
            progress(n, tr("Verifying %1/%2…").arg(n).arg(n));
            for (const Pin &row : std::as_const(rows)) {
                // The result has three cases: a CID that is absent is not pinned, an empty text
                // means complete, and any other text is the reason it is incomplete. Rows that
                // share a CID share the answer, but each gets its own entry in broken.
                const auto it = verified->constFind(cidKey(row.cid));
                if (it == verified->constEnd())
                    broken.insert(row.pinKey(), QStringLiteral("not pinned on this node"));
                else if (!it->isEmpty())
                    broken.insert(row.pinKey(), QStringLiteral("incomplete on this node: %1").arg(*it));
            }
            // A cancelled call may have returned part of the pins. Its absent CIDs prove nothing,
            // so such a result must not send rows back to pending.
            finished = !stop();
        } else {
            // Remembers the answer for each CID, so the node is asked once per CID and not once
            // per row. Five rows over three CIDs take three calls, while the progress still counts
            // to five.
            QHash<QByteArray, bool> known;
            int done = 0;
            for (const Pin &row : std::as_const(rows)) {
                if (stop())
                    break;
                const QByteArray key = cidKey(row.cid);
                if (!known.contains(key)) {
                    const bool pinned = co_await node.isPinned(row.cid);
                    if (!*alive)
                        co_return;
                    known.insert(key, pinned);
                }
                if (!known.value(key))
                    broken.insert(row.pinKey(), QStringLiteral("not pinned on this node"));
                ++done;
                progress(done, tr("Verifying %1/%2…").arg(done).arg(n));
            }
            finished = !stop();
        }
        if (finished) {
            // Rows go back to pending with their reason; the next Pin All fetches them again.
            for (const Pin &row : std::as_const(rows)) {
                const auto reason = broken.constFind(row.pinKey());
                if (reason == broken.constEnd())
                    continue;
                log.failed(row.nftId, row.assetUrl, *reason);
                // The copy keeps the row's other fields. The pin time is cleared together with the
                // status, so a pending row does not carry the time of a pin that no longer holds.
                Pin pending = row;
                pending.status = PinStatus::pending;
                pending.pinnedAt.reset();
                pending.errorMessage = *reason;
                co_await m_pinService->repository.upsert(std::move(pending));
            }
            if (!*alive)
                co_return;
            if (!broken.isEmpty()) {
                // Reads the whole table again so that listeners get the rows as stored, not as
                // this job remembers them. When nothing was broken, no row changed and no signal
                // is sent.
                QList<Pin> reloaded = co_await m_pinService->repository.getAll();
                if (!*alive)
                    co_return;
                emit pinsReloaded(reloaded);
            }
            // With 10 rows of which 2 are broken, this logs 8 verified, 2 missing of 10.
            log.ended(QStringLiteral("ended"), QStringLiteral("%1 verified, %2 missing of %3")
                                                  .arg(n - int(broken.size())).arg(broken.size()).arg(n));
            if (broken.isEmpty())
                m_toaster->show(tr("All %n pinned assets verified.", nullptr, n), true, true);
            else
                m_toaster->show(tr("%1 of %n pinned assets were incomplete and are queued again.", nullptr, n).arg(broken.size()),
                                       false, true);
        } else {
            log.ended(QStringLiteral("cancelled"), QStringLiteral("no row changed, %1 pinned assets").arg(n));
            m_toaster->show(tr("Verify cancelled."), false, true);
        }
    } catch (...) {
        const QString error = errorText(std::current_exception());
        // Here stop() is also true when the controller is gone, so that case is logged as
        // cancelled. The log and the error text are locals and can be used then; the toaster is a
        // member and needs the test below.
        log.ended(stop() ? QStringLiteral("cancelled") : QStringLiteral("failed (%1)").arg(loggedReason(error)),
                  QStringLiteral("no row changed, %1 pinned assets").arg(n));
        if (*alive) {
            m_toaster->show(stop() ? tr("Verify cancelled.") : tr("Verify failed: %1").arg(error),
                                   false, true);
        }
    }
    if (*alive)
        end();
}

// ---------------------------------------------------------------- export

QCoro::Task<> ArchiveController::exportArchiveTask(QString folder, bool allFandoms)
{
    const auto alive = m_alive;
    if (!actionsEnabled())
        co_return;
    // Copied now, so that switching the dashboard to another fandom during the export does not
    // change what it covers.
    const QString shownProject = m_shownProjectId;
    const QHash<QString, Place> places = placesOf(m_rows.lastBuiltGroups());

    // What goes into the archive: pinned rows of the chosen fandoms whose CID names a file.
    QList<ManifestEntry> wanted;
    QStringList cids;  // one per CAR file, in first-seen order
    QSet<QString> names;
    for (const Pin &pin : m_rows.pins()) {
        if (pin.status != PinStatus::pinned)
            continue;
        // A row whose owner is not in the collection as last built has no place and is left out,
        // even when every fandom is exported.
        const auto place = places.constFind(pin.nftId);
        if (place == places.constEnd() || (!allFandoms && place->projectId != shownProject))
            continue;
        const QString name = carFileName(pin.cid);
        if (name.isEmpty())
            continue;
        ManifestEntry entry;
        entry.fandom = fandomName(place->projectId);
        entry.set = place->set;
        entry.item = place->item;
        entry.ownerKey = pin.nftId;
        entry.assetUrl = pin.assetUrl;
        entry.cid = pin.cid;
        entry.carFile = name;
        wanted.append(entry);
        // Several assets can share a CID and so a CAR file. Four rows over three CIDs give four
        // manifest entries but three files, and n counts the files.
        if (!names.contains(name)) {
            names.insert(name);
            cids.append(pin.cid);
        }
    }
    const int n = int(cids.size());

    // A folder that cannot be written gets nothing at all.
    const QDir dir(folder);
    // The empty path needs its own test because QDir takes it to mean the working directory, and
    // the export would land there. These checks come before begin(), so they can return without
    // end().
    if (folder.isEmpty() || !QDir().mkpath(dir.absolutePath())) {
        qCWarning(lcArchive).noquote() << QStringLiteral("Export not started: cannot create the folder %1").arg(folder);
        m_toaster->show(tr("Export failed: cannot create the folder %1.").arg(folder), false, true);
        co_return;
    }
    {
        // Creating a file is the test for write access. The block ends the probe's life here,
        // which removes the temporary file before the export starts.
        QTemporaryFile probe(dir.filePath(QStringLiteral(".kolvex-export-XXXXXX")));
        if (!probe.open()) {
            qCWarning(lcArchive).noquote() << QStringLiteral("Export not started: cannot write to %1 (%2)")
                                                  .arg(dir.absolutePath(), probe.errorString());
            m_toaster->show(
                tr("Export failed: cannot write to %1 (%2).").arg(dir.absolutePath(), probe.errorString()),
                false, true);
            co_return;
        }
    }
    if (!begin(OperationGate::Operation::Export, n))
        co_return;
    RunLog log(lcArchive, QStringLiteral("Export"));
    log.started(QStringLiteral("%1 archives of %2 to %3")
                    .arg(n)
                    .arg(allFandoms ? QStringLiteral("every fandom") : fandomName(shownProject), dir.absolutePath()));
    progress(0, tr("Exporting %1/%2…").arg(0).arg(n));
    ArchiveController *self = this;
    std::function<bool()> stop = [alive, self] { return !*alive || self->m_cancelRequested; };

    // Entries of an earlier export into this folder: its CAR files are kept where they still
    // match their recorded SHA-256, and its rows stay in the manifest.
    QList<ManifestEntry> earlier;
    {
        // If there is no manifest, or it cannot be opened, the list stays empty and every file is
        // exported anew.
        QFile manifest(dir.filePath(QLatin1String(kManifestJson)));
        if (manifest.open(QIODevice::ReadOnly))
            earlier = readManifest(manifest.readAll());
    }
    QHash<QString, QString> recorded;
    for (const ManifestEntry &e : std::as_const(earlier))
        recorded.insert(e.carFile, e.sha256);

    QHash<QString, std::pair<qint64, QString>> written;  // file name -> size, SHA-256
    QString stopReason;   // why the export ended early
    QStringList failures; // assets the node could not export
    NodeApi &node = this->node();
    int done = 0;
    for (const QString &cid : std::as_const(cids)) {
        if (stop()) {
            stopReason = QStringLiteral("cancelled");
            break;
        }
        const QString name = carFileName(cid);
        const QString target = dir.filePath(name);
        // A file is reused only if it has a recorded digest and its content still gives the same
        // one. A file without a record, an unreadable one or a changed one is exported again.
        if (QFileInfo::exists(target) && recorded.contains(name)) {
            const QString digest = fileSha256(target);
            if (!digest.isEmpty() && digest == recorded.value(name)) {
                written.insert(name, {QFileInfo(target).size(), digest});
                ++done;
                progress(done, tr("Exporting %1/%2…").arg(done).arg(n));
                continue;
            }
        }
        CarExport exported;
        try {
            exported = co_await exportCarFile(node, cid, dir, stop);
        } catch (const UnsupportedCallError &e) {
            // The exceptions caught here end the whole export through stopReason. A problem with a
            // single asset comes back in exported.failure instead, and the loop goes on with the
            // next CID.
            stopReason = e.message();
        } catch (const HttpError &) {
            stopReason = stop() ? QStringLiteral("cancelled") : tr("the IPFS node stopped answering");
        } catch (...) {
            stopReason = errorText(std::current_exception());
        }
        if (!*alive)
            co_return;
        if (!stopReason.isEmpty())
            break;
        if (!exported.failure.isEmpty()) {
            failures.append(QStringLiteral("%1: %2").arg(cid, exported.failure));
            // One failed file can stand for several rows, so the log gets a line for each row with
            // this CID. The done count does not move: 5 files with 1 failure end at 4/5.
            for (const ManifestEntry &entry : std::as_const(wanted)) {
                if (entry.cid == cid)
                    log.failed(entry.ownerKey, entry.assetUrl, exported.failure);
            }
            continue;
        }
        written.insert(name, {exported.size, exported.sha256});
        ++done;
        progress(done, tr("Exporting %1/%2…").arg(done).arg(n));
    }

    // The manifest lists what is in the folder now: this export's finished files, and the
    // earlier rows whose files are still there and that this export did not list again.
    QList<ManifestEntry> entries;
    QSet<QString> listed;
    // This also runs after a cancel or a stop, so files that were finished are still listed. Each
    // entry is copied because its size and digest are filled in here; entries without a finished
    // file are left out.
    for (ManifestEntry entry : std::as_const(wanted)) {
        const auto file = written.constFind(entry.carFile);
        if (file == written.constEnd())
            continue;
        entry.size = file->first;
        entry.sha256 = file->second;
        listed.insert(pinKey(entry.ownerKey, entry.assetUrl));
        entries.append(entry);
    }
    for (const ManifestEntry &entry : std::as_const(earlier)) {
        if (!listed.contains(pinKey(entry.ownerKey, entry.assetUrl)) && QFileInfo::exists(dir.filePath(entry.carFile)))
            entries.append(entry);
    }
    QString writeError;
    // JSON goes first, and if it fails the CSV is not attempted. The two files are replaced one
    // after the other, not as a pair.
    if (!writeAtomically(dir.filePath(QLatin1String(kManifestJson)), manifestJson(entries), writeError) ||
        !writeAtomically(dir.filePath(QLatin1String(kManifestCsv)), manifestCsv(entries), writeError)) {
        if (stopReason.isEmpty())
            stopReason = tr("cannot write the manifest (%1)").arg(writeError);
    }

    // The word "cancelled" is a marker that is compared here and below, so it must stay
    // untranslated and spelled the same wherever stopReason is set.
    const QString outcome = stopReason == u"cancelled" ? QStringLiteral("cancelled")
                            : stopReason.isEmpty()     ? QStringLiteral("ended")
                                                       : QStringLiteral("stopped (%1)").arg(loggedReason(stopReason));
    // The exported count includes files kept from an earlier export. With 10 files, 6 kept, 3
    // newly written and 1 failed, it logs 9 exported, 1 failed of 10.
    log.ended(outcome, QStringLiteral("%1 exported, %2 failed of %3").arg(written.size()).arg(failures.size()).arg(n));
    const QString count = tr("%1 of %n archives", nullptr, n).arg(written.size());
    if (stopReason == u"cancelled")
        m_toaster->show(tr("Export cancelled; %1 are in the folder.").arg(count), false, true);
    else if (!stopReason.isEmpty())
        m_toaster->show(tr("Export stopped: %1; %2 are in the folder.").arg(stopReason, count), false,
                               true);
    else if (!failures.isEmpty())
        m_toaster->show(tr("Exported %1; %2 failed: %3")
                                   .arg(count, QString::number(failures.size()), failures.first()),
                               false, true);
    else
        m_toaster->show(tr("Exported %n archives to %1.", nullptr, n).arg(dir.absolutePath()),
                               true, true);
    // No m_alive test is needed here: nothing has suspended since the one in the loop.
    end();
}

}  // namespace kolvex
