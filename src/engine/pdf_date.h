// PDF dates of the current local time ("D:yyyymmddhhmmss" and "Z" or +HH'mm').
#pragma once

#include <string>

#include "platform/platform.h"

namespace pagelore {

std::string PDFDateOf(const platform::TLocalTime& Time);
std::string PDFDateNow();

}  // namespace pagelore
