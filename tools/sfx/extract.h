// Extraction of a whole archive into a directory, as the package program
// does it for receivers.
//
// The archive is checked completely before the first byte is written: it
// must hold a catalog and nothing else (fsbase/catalog_files.h: the eight
// table files of one server, each within its bound, no directory, no other
// name), the package no larger than a catalog's can be; every name (see
// entry_name.h), every header, the entries' data in order without overlap,
// and every entry's data against its size and CRC. A damaged or hostile archive is therefore
// refused as a whole, and files already in the target directory stay as they were. So is an archive
// that would replace a table another program is writing (fsbase/writer_probe.h).
//
// Each file is written beside its target and renamed into place once all
// are written: a program reading the old files keeps reading whole files,
// and a failure while writing leaves the old ones untouched.

#ifndef ORVANEL_TOOLS_SFX_EXTRACT_H_
#define ORVANEL_TOOLS_SFX_EXTRACT_H_

#include "fsbase/message.h"
#include "zip/byte_source.h"

namespace orvanel::sfx {

// Told, once the package is found sound and before anything is written,
// the server identifier text ("0012") of the catalog it holds; returns false,
// with *error set, to refuse the package.
struct BeforeWriting {
  bool (*approve)(void* context, const char* sid, fsbase::Message* error);
  void* context;
};

// Extracts the catalog in source into target_dir, made when missing.
// Existing files of the same names are replaced. On failure *error says
// why, naming the entry at fault.
bool ExtractArchive(zip::ByteSource* source, const char* target_dir, fsbase::Message* error,
                    const BeforeWriting* before = nullptr);

}  // namespace orvanel::sfx

#endif  // ORVANEL_TOOLS_SFX_EXTRACT_H_
