// The receiving half of the protocol address codec.
//
// A catalog carries a service's 32-bit protocol address and its free flag
// only as an 18-character scrambled text (no character of which is 0).
// DecodeProtocolAddressFromCatalog turns such a text back into the two
// values. It is also found by name at run time (extern "C").

#ifndef ORVANEL_PROTOCOLADDRESS_H_
#define ORVANEL_PROTOCOLADDRESS_H_

#include "orvanel/Export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Reads exactly the first 18 characters of `text` and rewrites them in
// place; nothing after the 18th is read or changed. Returns 1 when the
// text's check byte matches: *protocolAddress and *free (0 or 1) are then
// the encoded values. Returns 0 otherwise: *protocolAddress is 0 and *free
// is left as it was. Either way the text no longer holds the encoded form
// (it holds the decoder's byte form followed by zeros): keep a copy if it
// is needed again. A null argument gives 0 and nothing is touched.
ORVANEL_API unsigned long DecodeProtocolAddressFromCatalog(unsigned char* text,
                                                           unsigned long* protocolAddress,
                                                           unsigned long* free);

#ifdef __cplusplus
}
#endif

#endif  // ORVANEL_PROTOCOLADDRESS_H_
