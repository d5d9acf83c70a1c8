#pragma once

#include <QString>

#include "util/app_error.h"

namespace kolvex {

// A write the file system refused for want of space. Its message is the text the user reads,
// naming where the write went.
class DiskFullError : public AppError {
public:
    using AppError::AppError;
};

// "The disk is full: cannot write the archive to {folder}"
QString diskFullArchiveText(const QString &folder);
// "The disk is full: cannot save the pin state in {database file}"
QString diskFullDatabaseText(const QString &databasePath);

}  // namespace kolvex
