// Extraction of a whole archive into a directory, as the package program
// does it for receivers.
//
// The archive is checked completely before the first byte is written: every
// name (see entry_name.h), every header, and every entry's data against its
// size and CRC. A damaged or hostile archive is therefore refused as a
// whole, and files already in the target directory stay as they were. So is
// an archive that would replace a table another program is writing
// (zipfmt/writer_probe.h).
//
// Each file is written beside its target and renamed into place once all
// are written: a program reading the old files keeps reading whole files,
// and a failure while writing leaves the old ones untouched.

#ifndef ORVANEL_TOOLS_SFX_EXTRACT_H_
#define ORVANEL_TOOLS_SFX_EXTRACT_H_

#include "zipfmt/byte_source.h"
#include "zipfmt/message.h"

namespace orvanel::sfx {

// Extracts every entry of the archive in source into target_dir, which must
// exist. Existing files of the same names are replaced. On failure *error
// says why, naming the entry at fault.
bool ExtractArchive(zip::ByteSource* source, const char* target_dir,
                    zip::Message* error);

}  // namespace orvanel::sfx

#endif  // ORVANEL_TOOLS_SFX_EXTRACT_H_
