// DecodeProtocolAddressFromCatalog over arbitrary 18-byte texts, checked
// against a direct reading of the format, and the encoder's round trip for
// values and random choices taken from the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codec/protocol_address_codec.h"
#include "orvanel/ProtocolAddress.h"

namespace {

constexpr size_t kLength = orvanel::kEncodedProtocolAddressLength;

[[noreturn]] void Fail(const char* what) {
  // libFuzzer saves the input that got here.
  std::fprintf(stderr, "decode_fuzz: %s\n", what);
  std::abort();
}

void Expect(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// What decoding must give: the result, the address, the free flag (when the
// result is 1) and the 18 characters left behind.
struct Expected {
  unsigned long result = 0;
  unsigned long address = 0;
  unsigned long free = 0;
  unsigned char text[kLength] = {};
};

Expected Decode(const unsigned char* text) {
  Expected e;
  uint8_t bytes[9];
  for (int j = 0; j < 9; ++j) {
    bytes[j] = static_cast<uint8_t>((text[2 * j] - 1) | (text[2 * j + 1] - 1));
  }
  uint8_t check = orvanel::kProtocolAddressCheckConstant;
  for (int j = 0; j < 8; ++j) check ^= bytes[j];
  if (check == bytes[8]) {
    e.result = 1;
    int s = 0;
    for (int j = 0; j < 8; ++j) {
      if (bytes[j] & 0x80) bytes[j] ^= 0x7F;
      uint8_t b = bytes[j];
      unsigned nibble = ((b >> 5) & 3) * 4 + (b & 3);
      e.address |= static_cast<unsigned long>(nibble) << (4 * ((b >> 2) & 7));
      if (j == 0) s = 2 * (b >> 7);
      if (j == 1) s += b >> 7;
      if (j == s + 2) e.free = b >> 7;
    }
  }
  std::memcpy(e.text, bytes, 9);
  return e;
}

// Random choices of an encoding, read from the fuzzer's input in turn.
struct Draws {
  const uint8_t* data;
  size_t size;
  size_t next;
};

unsigned DrawFromInput(unsigned n, void* context) {
  Draws* d = static_cast<Draws*>(context);
  uint8_t byte = d->size == 0 ? 0 : d->data[d->next++ % d->size];
  return byte % n;
}

void CheckDecode(const uint8_t* data) {
  // Exactly 18 bytes on the heap, so that a read or write past the 18th
  // is an AddressSanitizer report.
  std::unique_ptr<unsigned char[]> text(new unsigned char[kLength]);
  std::memcpy(text.get(), data, kLength);
  Expected want = Decode(data);

  unsigned long address = 0xA5A5A5A5ul;
  const unsigned long kUntouched = 0x5A5A5A5Aul;
  unsigned long free = kUntouched;
  unsigned long result = DecodeProtocolAddressFromCatalog(text.get(), &address, &free);
  Expect(result == want.result, "result");
  Expect(address == want.address, "address");
  Expect(free == (want.result == 1 ? want.free : kUntouched), "free flag");
  Expect(std::memcmp(text.get(), want.text, kLength) == 0, "text left behind");
}

void CheckRoundTrip(const uint8_t* data, size_t size) {
  unsigned long address = 0;
  for (int i = 0; i < 4; ++i) address |= static_cast<unsigned long>(data[i]) << (8 * i);
  unsigned long free = data[4] & 1 ? 0 : static_cast<unsigned long>(data[5]) << 24 | data[6];
  Draws draws{data + 7, size - 7, 0};

  // One byte beyond the 18, which the encoder must leave alone.
  char encoded[kLength + 1];
  encoded[kLength] = 'x';
  orvanel::EncodeProtocolAddressWithDraws(address, free, encoded, DrawFromInput, &draws);
  Expect(encoded[kLength] == 'x', "encoder wrote past 18 characters");

  unsigned seen = 0;
  for (size_t i = 0; i < kLength; ++i) {
    unsigned char c = static_cast<unsigned char>(encoded[i]);
    Expect(c != 0, "character 0");
    if (i % 2 == 0) {
      Expect((c & 0x0F) == 0x01, "high character form");
    } else {
      Expect(c >= 1 && c <= 16, "low character range");
    }
  }
  unsigned char text[kLength + 1];
  std::memcpy(text, encoded, kLength);
  text[kLength] = 'y';
  unsigned long got_address = ~0ul;
  unsigned long got_free = 7;
  Expect(DecodeProtocolAddressFromCatalog(text, &got_address, &got_free) == 1, "round trip check");
  Expect(got_address == (address & 0xFFFFFFFFul), "round trip address");
  Expect(got_free == (free != 0 ? 1u : 0u), "round trip free flag");
  Expect(text[kLength] == 'y', "decoder touched the 19th character");
  // With the inversion undone, slots 1 to 8 carry nibble numbers 0 to 7
  // once each.
  for (int j = 0; j < 8; ++j) seen |= 1u << ((text[j] >> 2) & 7);
  Expect(seen == 0xFF, "nibble numbers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kLength) return 0;
  CheckDecode(data);
  CheckRoundTrip(data, size);
  return 0;
}
