#pragma once

#include "util/app_error.h"

namespace kolvex {

// A document value of the wrong type, e.g. a number where text is expected.
class DocumentFormatError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace kolvex
