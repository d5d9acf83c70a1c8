/*
 * Loads the English plural catalog from the embedded resources and installs it once, owned by the
 * application object.
 */
#include "util/plural_forms.h"

#include <QCoreApplication>
#include <QTranslator>

namespace kolvex {

void installEnglishPluralForms()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return;
    auto *english = new QTranslator(QCoreApplication::instance());
    if (!english->load(QStringLiteral("kolvex-ipfs_en"), QStringLiteral(":/i18n/core"))) {
        delete english;
        return;
    }
    QCoreApplication::installTranslator(english);
    // Set only on success, so a failed load is tried again.
    installed = english;
}

}  // namespace kolvex
