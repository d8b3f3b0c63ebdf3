/*
 * Fills the caller's own tm through the reentrant calls, sharing no static buffer.
 */
#include <time.h>

#include "fsbase/local_time.h"

namespace orvanel::fsbase {

bool LocalTime(std::time_t t, std::tm* out) { return localtime_r(&t, out) != nullptr; }

bool UniversalTime(std::time_t t, std::tm* out) { return gmtime_r(&t, out) != nullptr; }

}  // namespace orvanel::fsbase
