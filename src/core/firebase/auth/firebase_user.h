#pragma once

#include <QString>

#include <optional>

namespace kolvex {

// The signed-in user of Firebase Authentication, as far as the app reads it.
struct FirebaseUser {
    QString uid;
    std::optional<QString> email;

    bool operator==(const FirebaseUser &) const = default;
};

}  // namespace kolvex
