// The command's reading of a JSON description over arbitrary bytes: it
// either accepts the text, and then every text fits its field in code page
// 1252, or refuses it with its own message; it never crashes, reads out of
// bounds or lets another exception through.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tools/orvanel/base/failure.h"
#include "../tools/orvanel/io/catalog_json.h"
#include "text/code_page.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "description_fuzz: %s\n", what);
  std::abort();
}

void ExpectFits(const std::string& utf8, size_t max) {
  std::string stored;
  orvanel::Unmappable bad;
  if (!orvanel::Utf8ToCp1252(utf8, &stored, &bad)) Fail("an accepted text is not 1252");
  if (stored.size() > max) Fail("an accepted text is longer than its field");
  if (orvanel::Cp1252ToUtf8(stored) != utf8) Fail("an accepted text does not come back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    orvanel_cli::Description d = orvanel_cli::ReadCatalogJson(text, "in.json");
    for (const auto& b : d.catalog.broadcasters) ExpectFits(b.acronym, orvanel_cli::kMaxAcronym);
    for (const auto& c : d.catalog.categories) {
      ExpectFits(c.name, orvanel_cli::kMaxName);
      ExpectFits(c.info_file, orvanel_cli::kMaxInfoFile);
    }
  } catch (const orvanel_cli::Failure& failure) {
    if (failure.status() != orvanel_cli::kExitBadInput) Fail("bad input is not exit 2");
    if (std::string(failure.what()).rfind("in.json:", 0) != 0) Fail("a message without its place");
  }
  return 0;
}
