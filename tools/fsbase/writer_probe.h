// Whether another program is writing a table right now, asked without
// taking anything, so that a tool about to replace a catalog's files can
// refuse before it writes a byte.
//
// Our table store and the FoxPro-compatible engines signal a writer the
// same way: on posix by write locks on the data file's bytes 0-999 999 999
// (an exclusive open) or its append byte 0x7FFFFFFE, or on the index's byte
// 0x7FFFFFFE; on Windows by handles that deny others write sharing. A
// reader's shared locks and shared handles do not count: a reader keeps
// reading the old file after it is renamed over.

#ifndef ORVANEL_TOOLS_FSBASE_WRITER_PROBE_H_
#define ORVANEL_TOOLS_FSBASE_WRITER_PROBE_H_

namespace orvanel::fsbase {

// True when path names a table file (".dbf" or ".cdx", in any case) that
// exists and that a writer holds. Any other file, a missing one and one
// that cannot be opened to ask give false.
bool HeldByWriter(const char* path);

// True when the file at path exists and is open elsewhere in a way that
// stops it from being renamed over: on Windows, a handle that does not share
// deletion (as readers' handles commonly do not). Renaming over an open file
// always works on posix: false there.
bool HeldAgainstReplacing(const char* path);

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_WRITER_PROBE_H_
