#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kolvex {

// The documents each project's streams left out because they could not be read, and the line
// its fandom card shows about them.
class SkippedDocuments {
public:
    // The messages of one stream (sets or prints) of a project, replacing its earlier ones.
    void set(int project, bool prints, const QStringList &messages);
    // "" when nothing of the project is left out; else how many and the first one's message.
    QString text(int project) const;

private:
    QHash<QPair<int, bool>, QStringList> m_messages;
};

}  // namespace kolvex
