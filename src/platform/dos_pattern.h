// File name patterns with the meaning DOS gave them, for the seam's
// directory searches: the maintenance tier's header-only matcher
// (include/orvanel/dos_pattern.h), which the packaging tool pkzip.exe
// takes too, under the library's own names.

#ifndef ORVANEL_PLATFORM_DOS_PATTERN_H_
#define ORVANEL_PLATFORM_DOS_PATTERN_H_

#include "orvanel/dos_pattern.h"

namespace orvanel {

using orvanel_maintenance::MatchesDosPattern;
using orvanel_maintenance::PrecedesInNameOrder;

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_DOS_PATTERN_H_
