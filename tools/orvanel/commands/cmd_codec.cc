// orvanel encode / decode: the protocol address codec by hand.

#include <string>

#include "base/args.h"
#include "base/failure.h"
#include "commands/command.h"
#include "model/address_text.h"
#include "orvanel/Orvanel.h"

namespace orvanel_cli {

namespace {

uint32_t ParseAddress(const std::string& text) {
  uint32_t address = 0;
  if (ParseDottedQuad(text, &address)) return address;
  if (text.find('.') != std::string::npos) {
    BadInput("\"" + text + "\" is not a dotted quad (such as 239.1.2.3)");
  }
  return ParseNumber(text, 0xFFFFFFFFu, "ADDRESS");
}

int RunEncode(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"free", true}}, 1, 1);
  uint32_t address = ParseAddress(args.positional()[0]);
  uint32_t free = args.Has("free") ? ParseNumber(args.Required("free"), 1, "--free") : 1;
  CXCatalogSvc service;
  service.SetProtocolAddress(address);
  service.SetFree(free);
  // Encoding takes no arguments: it works from the address and flag held by the service, so both
  // must be set before this call and the encoded text fetched after it.
  service.EncodeProtocolAddress();
  Print(EncodedToHex(service.GetEncodedProtocolAddress()) + "\n");
  return kExitOk;
}

int RunDecode(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {}, 1, 1);
  const std::string& hex = args.positional()[0];
  // Two hex digits make one byte, so the 36 digits asked for fill these 18 bytes exactly.
  unsigned char encoded[18];
  if (!EncodedFromHex(hex, encoded)) {
    BadInput("\"" + hex + "\" is not 36 hexadecimal digits");
  }
  unsigned long address = 0;
  unsigned long free = 0;
  // Only a result of 1 counts as decoded. Well-formed hex that fails the check ends with status 1,
  // while text that is not 36 hex digits was refused above as bad input, status 2.
  if (DecodeProtocolAddressFromCatalog(encoded, &address, &free) != 1) {
    Failed(hex + " fails its check: it is not an encoded protocol address");
  }
  uint32_t value = static_cast<uint32_t>(address);
  Print("address " + std::to_string(value) + " " + Hex32(value) + " " + DottedQuad(value) +
        "\nfree " + std::to_string(free) + "\n");
  return kExitOk;
}

}  // namespace

const Command kEncodeCommand = {
    "encode",
    "ADDRESS [--free 0|1]",
    "Encode a protocol address as a catalog stores it.",
    "ADDRESS is a 32-bit number (decimal or 0x-hexadecimal) or a dotted quad\n"
    "(239.1.2.3 is 0xef010203). Prints the 18 characters of the encoded\n"
    "protocol address as 36 hex digits. The encoding is scrambled afresh on\n"
    "every run; its generator is seeded from the time in whole seconds, so two\n"
    "runs in the same second (even of different programs using the library)\n"
    "give the same text, and runs in different seconds differ. Every text\n"
    "decodes to the same address.\n"
    "\n"
    "Options:\n"
    "  --free 0|1   the free flag carried with the address (default 1)\n"
    "\n"
    "Exit status: 0 encoded; 2 bad usage or address.\n",
    RunEncode,
};

const Command kDecodeCommand = {
    "decode",
    "HEX",
    "Decode an encoded protocol address.",
    "HEX is the 18 characters of an encoded protocol address as 36 hex digits,\n"
    "as 'orvanel encode' prints them. Prints\n"
    "  address DECIMAL HEX DOTTED-QUAD\n"
    "  free 0|1\n"
    "\n"
    "Exit status: 0 decoded; 1 the text fails its check; 2 bad usage or not 36\n"
    "hex digits.\n",
    RunDecode,
};

}  // namespace orvanel_cli
