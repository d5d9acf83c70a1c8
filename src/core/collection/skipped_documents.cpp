#include "collection/skipped_documents.h"

#include <QCoreApplication>

namespace kolvex {

void SkippedDocuments::set(int project, bool prints, const QStringList &messages)
{
    if (messages.isEmpty())
        m_messages.remove({project, prints});
    else
        m_messages.insert({project, prints}, messages);
}

QString SkippedDocuments::text(int project) const
{
    const QStringList sets = m_messages.value({project, false});
    const QStringList prints = m_messages.value({project, true});
    const int n = int(sets.size() + prints.size());
    if (n == 0)
        return {};
    const QString first = sets.isEmpty() ? prints.first() : sets.first();
    return QCoreApplication::translate("FandomCard", "%n documents could not be read and are not shown (%1)", nullptr, n)
        .arg(first);
}

}  // namespace kolvex
