#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "util/logging.h"

namespace kolvex::ui {

QString PseudoTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    return pseudo(QString::fromUtf8(sourceText));
}

QString PseudoTranslator::pseudo(const QString &source)
{
    if (source.isEmpty())
        return source;
    // 40 % more, at least one character: a short label grows too.
    const qsizetype extra = std::max<qsizetype>(1, (source.size() * 4 + 9) / 10);
    return u'[' + source + QString(extra, u'~') + u']';
}

bool installTranslators(const QLocale &locale)
{
    auto *app = QCoreApplication::instance();
    if (qEnvironmentVariable("KOLVEX_PSEUDO_LOCALE") == u"1") {
        QCoreApplication::installTranslator(new PseudoTranslator(app));
        qCInfo(lcUi) << "pseudo-locale on";
        return true;
    }

    // Qt's own texts (the text field's context menu, dialogs' standard buttons).
    auto *qt = new QTranslator(app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;

    // English plural forms ("1 peer", "2 peers") under every language: the fallback of a text a
    // catalog lacks is its English source, and the source of a %n text is its plural.
    auto *english = new QTranslator(app);
    if (english->load(QStringLiteral("kolvex-ipfs_en"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(english);
    else
        delete english;

    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return false;
    auto *own = new QTranslator(app);
    if (own->load(locale, QStringLiteral("kolvex-ipfs"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(own);
        qCInfo(lcUi).noquote() << QStringLiteral("translation %1 loaded").arg(own->language());
        return true;
    }
    delete own;
    return false;
}

}  // namespace kolvex::ui
