#pragma once

#include <QString>

namespace kolvex {

// Client configuration of one Firebase project. Only the fields this app sets are modelled.
struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString iosBundleId;

    bool operator==(const FirebaseOptions &) const = default;
};

}  // namespace kolvex
