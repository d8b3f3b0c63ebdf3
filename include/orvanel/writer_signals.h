// The byte ranges by which a table's one writer signals that it has the
// table, in the form FoxPro-compatible engines understand them
// (xbase-format.md, "Locking"): the range an exclusive open holds, and the
// bytes an append and an index update take, far beyond the data of any
// table of that format. The table store takes them; the packaging tools'
// probe asks whether anyone holds them. Part of the maintenance tier
// (maintenance.h), and data only, so that a tool that links no library
// (the packaging tools, the package program) can take it.

#ifndef ORVANEL_WRITER_SIGNALS_H_
#define ORVANEL_WRITER_SIGNALS_H_

#include <stdint.h>

namespace orvanel_maintenance {

struct WriterSignal {
  uint64_t offset;
  uint64_t length;
  bool covers_data;  // the range includes bytes that are read and written
};

// Of the data file: the exclusive open's range and the append byte.
inline constexpr WriterSignal kDataFileSignals[] = {
    {0, 1000000000, true},
    {0x7FFFFFFE, 1, false},
};
// Of the index: the index update byte.
inline constexpr WriterSignal kIndexFileSignals[] = {
    {0x7FFFFFFE, 1, false},
};

}  // namespace orvanel_maintenance

#endif  // ORVANEL_WRITER_SIGNALS_H_
