#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "firebase/firebase_options.h"
#include "util/app_error.h"

namespace kolvex {

// An error of the Firebase layer with its code, e.g. "duplicate-app" or "no-app".
class FirebaseException : public AppError {
public:
    FirebaseException(QString code, const QString &message)
        : AppError(QStringLiteral("[firebase/%1] %2").arg(code, message)), m_code(std::move(code)) {}
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// One initialised Firebase application: a name and its options. Services (Auth, Firestore)
// are taken for an app by the layers that implement them.
class FirebaseApp {
public:
    static inline const QString kDefaultName = QStringLiteral("[DEFAULT]");

    const QString &name() const { return m_name; }
    const FirebaseOptions &options() const { return m_options; }

    // No name: the default app. Throws FirebaseException "duplicate-app" when the name is
    // already initialised with other options; with the same options the existing app is returned.
    static FirebaseApp *initializeApp(const FirebaseOptions &options, const std::optional<QString> &name = {});
    // Throws FirebaseException "no-app" when the name is not initialised.
    static FirebaseApp *app(const std::optional<QString> &name = {});
    static bool exists(const std::optional<QString> &name = {});

    // Tests only: forget every app.
    static void resetAllForTesting();

private:
    FirebaseApp(QString name, FirebaseOptions options) : m_name(std::move(name)), m_options(std::move(options)) {}
    QString m_name;
    FirebaseOptions m_options;
};

}  // namespace kolvex
