#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace kolvex {

// Gives a fresh ID token of the signed-in user (refreshed when near expiry), or none while
// nobody is signed in. Firebase services of an app take it from that app's Auth instance.
using IdTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

}  // namespace kolvex
