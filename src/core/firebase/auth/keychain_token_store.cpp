/*
 * Each operation builds a QtKeychain job for one key and awaits it through runJob, which bounds
 * the wait and turns timeouts and errors into false. Jobs delete themselves, so the code after the
 * await must not assume that the job still exists.
 */
#include "firebase/auth/keychain_token_store.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

#include "util/logging.h"

namespace kolvex {
namespace {

// Runs a job with the timeout; false when it did not finish in time or failed. A job that times
// out is left to finish (and delete itself) on its own.
QCoro::Task<bool> runJob(QKeychain::Job *job, std::chrono::milliseconds timeout, QString what)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    // The wait is set up before start(), so the signal has a listener by the time the job can
    // finish.
    auto finished = qCoro(job, &QKeychain::Job::finished, timeout);
    job->start();
    const auto result = co_await std::move(finished);
    if (!result) {
        qCInfo(lcKeychain).noquote() << QStringLiteral("%1: no answer within %2 ms").arg(what).arg(timeout.count());
        co_return false;
    }
    // A missing entry is an ordinary outcome: it is not logged, but still ends in false below.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        qCInfo(lcKeychain).noquote() << QStringLiteral("%1: %2").arg(what, job->errorString());
        co_return false;
    }
    co_return job->error() == QKeychain::NoError;
}

}  // namespace

KeychainTokenStore::KeychainTokenStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    // A finished job deletes itself, so the guard is tested before the job's text is read; after a
    // timeout the job is not touched.
    QPointer<QKeychain::ReadPasswordJob> guard(job);
    if (!co_await runJob(job, m_timeout, QStringLiteral("read")) || !guard)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> KeychainTokenStore::write(QString key, QString secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    co_return co_await runJob(job, m_timeout, QStringLiteral("write"));
}

QCoro::Task<> KeychainTokenStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    co_await runJob(job, m_timeout, QStringLiteral("delete"));
}

}  // namespace kolvex
