/*
 * Splits a time into calendar fields, local or UTC, in the caller's own struct.
 */
#include <time.h>

#include "fsbase/local_time.h"

namespace orvanel::fsbase {

bool LocalTime(std::time_t t, std::tm* out) { return localtime_s(out, &t) == 0; }

bool UniversalTime(std::time_t t, std::tm* out) { return gmtime_s(out, &t) == 0; }

}  // namespace orvanel::fsbase
