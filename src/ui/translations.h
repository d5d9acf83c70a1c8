#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace kolvex::ui {

// Wraps every text in brackets and pads it by 40 %, so a layout test shows which texts are not
// translatable (no brackets) and which clip when a language runs longer than English. %1 and %n
// placeholders pass through untouched.
class PseudoTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;

    static QString pseudo(const QString &source);
};

// Installs Qt's own catalogs (qtbase) and the app's for `locale`, or the pseudo-locale when
// KOLVEX_PSEUDO_LOCALE=1. Call once after the application object exists and before any QML is
// loaded; the translators live as children of the application. Returns whether a catalog for the
// locale's language was found (English has only its plural forms).
bool installTranslators(const QLocale &locale = QLocale());

}  // namespace kolvex::ui
