/* A program built as Visual C++ builds one (its ABI, its linker, the
 * import library Orvanel.lib) that creates, fills, opens, walks and
 * decodes a catalog through the C interface of Orvanel.dll and checks
 * what it read. Freestanding: it calls only the C interface and three
 * functions of kernel32, so that no C runtime of Visual C++ is needed to
 * build it. Run in an empty directory, where it makes its catalog; exits
 * 0 when every check held, else the line of the first that failed. */

#include <stddef.h>
#include <stdint.h>

#include "orvanel/orvanel_c.h"

__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

/* What the compiler may call for struct copies and clearing. */
void* memset(void* to, int byte, size_t n) {
  unsigned char* p = (unsigned char*)to;
  while (n-- > 0) *p++ = (unsigned char)byte;
  return to;
}
void* memcpy(void* to, const void* from, size_t n) {
  unsigned char* p = (unsigned char*)to;
  const unsigned char* q = (const unsigned char*)from;
  while (n-- > 0) *p++ = *q++;
  return to;
}

static void Say(const char* text) {
  unsigned long length = 0, written = 0;
  while (text[length] != '\0') ++length;
  WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

static int Same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

static void Copy(char* to, const char* from) {
  while ((*to++ = *from++) != '\0') {
  }
}

#define CHECK(condition)                     \
  do {                                       \
    if (!(condition)) {                      \
      Say("check failed: " #condition "\n"); \
      ExitProcess(__LINE__);                 \
    }                                        \
  } while (0)

/* Rows in static storage: the frame stays small without stack probes. */
static orv_broadcaster b;
static orv_data_path d;
static orv_service s;
static orv_category c;

void __stdcall start(void) {
  orv_catalog* catalog = 0;
  char encoded[ORV_ENCODED_SIZE];
  uint32_t address = 0;
  int free = 5;
  int rows = 0;
  int r;

  /* The layout both compilers agree on. */
  CHECK(sizeof(orv_broadcaster) == 32 && offsetof(orv_broadcaster, acronym) == 6);
  CHECK(sizeof(orv_data_path) == 12 && offsetof(orv_data_path, link_type) == 8);
  CHECK(sizeof(orv_service) == 64 && offsetof(orv_service, data_paths) == 20 &&
        offsetof(orv_service, encoded) == 42);
  CHECK(sizeof(orv_category) == 864 && offsetof(orv_category, info_file) == 103);
  CHECK(orv_version()[0] >= '1');

  CHECK(orv_new(&catalog) == ORV_OK);
  CHECK(orv_set_server(catalog, 0x21) == ORV_OK);
  CHECK(orv_create(catalog, ".") == ORV_OK);
  b.size = sizeof b;
  b.id = 3;
  Copy(b.acronym, "\xc3\x89T\xc3\x89");
  CHECK(orv_add_broadcaster(catalog, &b) == ORV_OK);
  d.size = sizeof d;
  d.id = 1;
  d.broadcaster = 3;
  d.link_type = 1;
  CHECK(orv_add_data_path(catalog, &d) == ORV_OK);
  s.size = sizeof s;
  s.id = 9;
  s.address = 0xEFC0000Au;
  s.free = 0;
  s.data_channel = 12;
  s.type = 2;
  s.data_path_count = 1;
  s.data_paths[0] = 1;
  CHECK(orv_add_service(catalog, &s) == ORV_OK);
  c.size = sizeof c;
  c.id = 1;
  Copy(c.name, "Caf\xc3\xa9 \xe2\x82\xac");
  Copy(c.info_file, "cafe.htm");
  CHECK(orv_add_category(catalog, &c) == ORV_OK);
  Copy(b.acronym, "\xe2\x98\x83"); /* no byte in 1252 */
  CHECK(orv_add_broadcaster(catalog, &b) == ORV_E_UNMAPPABLE);
  orv_free(catalog);

  CHECK(orv_new(&catalog) == ORV_OK);
  CHECK(orv_open(catalog, ".", 0) == ORV_OK);
  CHECK(orv_server(catalog) == 0x21);
  for (r = orv_first_broadcaster(catalog, &b); r == ORV_OK; r = orv_next_broadcaster(catalog, &b)) {
    CHECK(b.id == 3 && Same(b.acronym, "\xc3\x89T\xc3\x89"));
    ++rows;
  }
  CHECK(r == ORV_END && rows == 1);
  CHECK(orv_first_data_path(catalog, &d) == ORV_OK && d.id == 1 && d.broadcaster == 3);
  CHECK(orv_first_service(catalog, &s) == ORV_OK);
  CHECK(s.id == 9 && s.address == 0xEFC0000Au && s.free == 0 && s.address_valid == 1);
  CHECK(s.data_channel == 12 && s.type == 2 && s.data_path_count == 1 && s.data_paths[0] == 1);
  CHECK(orv_next_service(catalog, &s) == ORV_END);
  CHECK(orv_first_category(catalog, &c) == ORV_OK && Same(c.name, "Caf\xc3\xa9 \xe2\x82\xac"));
  CHECK(orv_close(catalog) == ORV_OK);
  orv_free(catalog);

  CHECK(orv_encode(0x0A000001u, 1, encoded) == ORV_OK);
  CHECK(orv_decode(encoded, &address, &free) == ORV_OK && address == 0x0A000001u && free == 1);
  CHECK(Same(orv_result_text(ORV_E_SEVERAL_CATALOGS),
             "the directory holds several catalogs: name the server"));
  Say("Visual C++ ABI program ok\n");
  ExitProcess(0);
}
