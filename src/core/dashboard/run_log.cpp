#include "dashboard/run_log.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace kolvex {

namespace {

QString withoutSecrets(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return url.section(u'?', 0, 0).section(u'#', 0, 0);
    return parsed.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

}  // namespace

QString loggedAsset(const QString &ownerKey, const QString &url)
{
    return ownerKey + u' ' + withoutSecrets(url);
}

QString loggedReason(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s,;"'<>]+)"));
    QString result;
    qsizetype from = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += withoutSecrets(match.captured());
        from = match.capturedEnd();
    }
    result += QStringView(text).mid(from);
    return result;
}

RunLog::RunLog(Category category, QString name) : m_category(category), m_name(std::move(name)) {}

void RunLog::started(const QString &detail)
{
    m_clock.start();
    if (detail.isEmpty())
        qCInfo(m_category).noquote() << m_name + QStringLiteral(" started");
    else
        qCInfo(m_category).noquote() << QStringLiteral("%1 started: %2").arg(m_name, detail);
}

void RunLog::failed(const QString &ownerKey, const QString &url, const QString &reason)
{
    qCWarning(m_category).noquote()
        << QStringLiteral("%1: %2: %3").arg(m_name, loggedAsset(ownerKey, url), loggedReason(reason));
}

void RunLog::ended(const QString &outcome, const QString &counts)
{
    const double seconds = m_clock.isValid() ? double(m_clock.elapsed()) / 1000.0 : 0.0;
    qCInfo(m_category).noquote()
        << QStringLiteral("%1 %2: %3, in %4 s").arg(m_name, outcome, counts, QString::number(seconds, 'f', 2));
}

void PinAllCounts::note(PinStatus status, int total)
{
    rows = std::max(rows, total);
    if (status == PinStatus::pinned)
        ++pinned;
    else if (status == PinStatus::error)
        ++failed;
}

QString PinAllCounts::text() const
{
    const int left = std::max(0, rows - pinned - failed);
    return QStringLiteral("%1 pinned, %2 failed, %3 left of %4").arg(pinned).arg(failed).arg(left).arg(rows);
}

}  // namespace kolvex
