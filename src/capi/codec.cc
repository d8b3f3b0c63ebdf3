// The protocol address codec through the C interface. Decoding works on a
// copy, so that the caller's text stays as it was.

#include <cstring>

#include "codec/protocol_address_codec.h"
#include "orvanel/ProtocolAddress.h"
#include "orvanel/orvanel_c.h"

extern "C" int orv_encode(uint32_t address, int free, char encoded[ORV_ENCODED_SIZE]) {
  if (encoded == nullptr) return ORV_E_ARGUMENT;
  orvanel::EncodeProtocolAddressToCatalog(address, free != 0 ? 1 : 0, encoded);
  encoded[orvanel::kEncodedProtocolAddressLength] = '\0';
  return ORV_OK;
}

extern "C" int orv_decode(const char* encoded, uint32_t* address, int* free) {
  if (encoded == nullptr || address == nullptr || free == nullptr) return ORV_E_ARGUMENT;
  unsigned char text[orvanel::kEncodedProtocolAddressLength];
  // A shorter text is no encoded address; nothing past its NUL is read.
  for (size_t i = 0; i < sizeof text; ++i) {
    if (encoded[i] == '\0') return ORV_E_BAD_ADDRESS;
    text[i] = static_cast<unsigned char>(encoded[i]);
  }
  unsigned long decoded = 0;
  unsigned long is_free = 0;
  if (DecodeProtocolAddressFromCatalog(text, &decoded, &is_free) != 1) return ORV_E_BAD_ADDRESS;
  *address = static_cast<uint32_t>(decoded);
  *free = is_free != 0 ? 1 : 0;
  return ORV_OK;
}
