#pragma once

#include <string>

namespace prixolo::service::testing {

// A real 16x12 JPEG picture, made once with libjpeg.
const std::string& TinyJpeg();

}  // namespace prixolo::service::testing
