#pragma once
// Every fault the image builder finds (bad input, a reference the image
// format cannot express, an unwritable output) is reported as this error,
// whose text is shown to the user as is.

#include <stdexcept>
#include <string>

struct ImageBuildError : std::runtime_error {
  explicit ImageBuildError(const std::string& message) : std::runtime_error(message) {}
};
