/* The C interface from a C99 program: a catalog created, filled, opened
 * and walked, texts converted and refused, the choice among several
 * catalogs of a directory, and destroying one.
 *
 *   catalog_c_test SCRATCH_DIR    (an empty directory, relative or not) */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvanel/orvanel_c.h"

/* Exercises the C interface in five test functions that main runs in turn. Row builders make
   filled-in structs, Fill writes a whole catalog from them and frees its handle, and the tests
   then open the files through another handle and compare what they read. A failed check is printed
   and counted in one shared counter while the run goes on, and main turns that counter into the
   exit status. The directories all come from In, which needs the scratch path main copies first.
   The catalog tests each use their own subdirectory, so none sees another's tables. */
static int failures = 0;

#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

/* Runs the call once and keeps its result in got_: the calls add rows or advance a walk, so naming
   `call` again in the message would repeat that effect. */
#define CHECK_RESULT(expected, call)                                                       \
  do {                                                                                     \
    int got_ = (call);                                                                     \
    if (got_ != (expected)) {                                                              \
      fprintf(stderr, "%s:%d: %s gave %d (%s), not %d\n", __FILE__, __LINE__, #call, got_, \
              orv_result_text(got_), (int)(expected));                                     \
      ++failures;                                                                          \
    }                                                                                      \
  } while (0)

/* Holds at most 400 characters and a NUL, the limit main enforces before copying. */
static char scratch[512];

/* Returns one static buffer that the next call overwrites, so the result must be used before In is
   called again. Fill keeps such a pointer until orv_create, so it must not call In before then. */
static const char* In(const char* name) {
  static char path[1024];
  sprintf(path, "%s/%s", scratch, name);
  return path;
}

/* Zeroes the row so that no member is left unset, then records its size, which the library checks.
   The copy is unbounded: an acronym must fit the member with its NUL. The longest passed here is
   16 bytes, eight two-byte characters. */
static orv_broadcaster Broadcaster(uint16_t id, const char* acronym) {
  orv_broadcaster b;
  memset(&b, 0, sizeof b);
  b.size = sizeof b;
  b.id = id;
  strcpy(b.acronym, acronym);
  return b;
}

/* Names data paths 1 and 2, while Fill adds only path 1: adding a service is expected to succeed
   even when a listed path has no row. TestRefusals spoils single fields of this row. */
static orv_service Service(uint16_t id, uint32_t address, int free) {
  orv_service s;
  memset(&s, 0, sizeof s);
  s.size = sizeof s;
  s.id = id;
  s.address = address;
  s.free = (uint8_t)free;
  s.data_channel = 7;
  s.type = 3;
  s.data_path_count = 2;
  s.data_paths[0] = 1;
  s.data_paths[1] = 2;
  return s;
}

/* Leaves `kind` zero. The walk in TestCreateOpenWalk expects the row with service 0 to read back
   as a node and the one with service 9 as a service entry. */
static orv_category Category(uint16_t id, uint16_t parent, uint16_t service, const char* name,
                             const char* info_file) {
  orv_category c;
  memset(&c, 0, sizeof c);
  c.size = sizeof c;
  c.id = id;
  c.parent = parent;
  c.service = service;
  strcpy(c.name, name);
  strcpy(c.info_file, info_file);
  return c;
}

/* A catalog of server `server` in `directory`: one broadcaster, data
 * path, service, category and service entry. */
static void Fill(const char* directory, uint16_t server, uint32_t address) {
  orv_catalog* catalog = NULL;
  orv_broadcaster b = Broadcaster(5, "\xc3\x89T\xc3\x89"); /* ÉTÉ */
  orv_data_path d;
  orv_service s = Service(9, address, 0);
  orv_category node = Category(1, 0, 0, "Caf\xc3\xa9 \xe2\x82\xac \xc2\x81", "cafe.htm");
  orv_category entry = Category(2, 1, 9, "News", "news.htm");
  memset(&d, 0, sizeof d);
  d.size = sizeof d;
  d.id = 1;
  d.broadcaster = 5;
  d.link_type = 4;

  CHECK_RESULT(ORV_OK, orv_new(&catalog));
  CHECK_RESULT(ORV_OK, orv_set_server(catalog, server));
  CHECK_RESULT(ORV_OK, orv_create(catalog, directory));
  CHECK_RESULT(ORV_OK, orv_add_broadcaster(catalog, &b));
  CHECK_RESULT(ORV_OK, orv_add_data_path(catalog, &d));
  CHECK_RESULT(ORV_OK, orv_add_service(catalog, &s));
  /* The row was zeroed before the add, so these 18 characters were written into the caller's
     struct by orv_add_service. */
  CHECK(strlen(s.encoded) == 18);
  CHECK_RESULT(ORV_OK, orv_add_category(catalog, &node));
  CHECK_RESULT(ORV_OK, orv_add_category(catalog, &entry));
  /* Freed without orv_close, so freeing alone has to leave the files ready for the next handle
     that opens them. */
  orv_free(catalog);
}

static void TestCodec(void) {
  char encoded[ORV_ENCODED_SIZE];
  /* The starting values 1 and 7 differ from the results expected below, so a decode that reports
     success without writing its outputs is caught. */
  uint32_t address = 1;
  int free = 7;
  CHECK_RESULT(ORV_OK, orv_encode(0xEFC0000Au, 1, encoded));
  CHECK(strlen(encoded) == 18);
  CHECK_RESULT(ORV_OK, orv_decode(encoded, &address, &free));
  CHECK(address == 0xEFC0000Au && free == 1);
  CHECK_RESULT(ORV_OK, orv_decode("\xe1\x10\x01\x05\x41\x03\x81\x0c\x01\x0d\x81\x02\x81\x05"
                                  "\xf1\x08\x61\x0c",
                                  &address, &free));
  /* 4022337546 is 0xEFC0000A, the address encoded above, this time with the flag clear. A fixed
     text also catches a change made alike to encoder and decoder, which a round trip would miss. */
  CHECK(address == 4022337546u && free == 0);
  encoded[3] ^= 0x01; /* one nibble of one byte */
  CHECK_RESULT(ORV_E_BAD_ADDRESS, orv_decode(encoded, &address, &free));
  CHECK_RESULT(ORV_E_BAD_ADDRESS, orv_decode("short", &address, &free));
  CHECK_RESULT(ORV_E_ARGUMENT, orv_decode(NULL, &address, &free));
  CHECK_RESULT(ORV_E_ARGUMENT, orv_encode(1, 0, NULL));
}

static void TestWords(void) {
  int code;
  CHECK(strlen(orv_version()) >= 5);
  /* CHECK_RESULT prints the text of whatever code it got with %s, so none in this range may be
     NULL. */
  for (code = ORV_E_INTERNAL; code <= 300; ++code) CHECK(orv_result_text(code) != NULL);
  CHECK(strcmp(orv_result_text(ORV_OK), "success") == 0);
  CHECK(strcmp(orv_result_text(32), "another writer has the table") == 0);
}

static void TestCreateOpenWalk(void) {
  orv_catalog* catalog = NULL;
  orv_broadcaster b;
  orv_data_path d;
  orv_service s;
  orv_category c;
  int count = 0;
  Fill(In("one"), 0x12, 0xEFC0000Au);

  CHECK_RESULT(ORV_OK, orv_new(&catalog));
  /* Server 0 names no server: with a single catalog in the directory, that one is taken, and
     orv_server then reports 0x12. */
  CHECK_RESULT(ORV_OK, orv_open(catalog, In("one"), 0));
  CHECK(orv_server(catalog) == 0x12);

  /* Only `size` is set before the first read; the walk fills in the other members. */
  b.size = sizeof b;
  CHECK_RESULT(ORV_OK, orv_first_broadcaster(catalog, &b));
  CHECK(b.id == 5 && strcmp(b.acronym, "\xc3\x89T\xc3\x89") == 0);
  CHECK_RESULT(ORV_END, orv_next_broadcaster(catalog, &b));

  d.size = sizeof d;
  CHECK_RESULT(ORV_OK, orv_first_data_path(catalog, &d));
  CHECK(d.id == 1 && d.broadcaster == 5 && d.link_type == 4);
  CHECK_RESULT(ORV_END, orv_next_data_path(catalog, &d));

  s.size = sizeof s;
  CHECK_RESULT(ORV_OK, orv_first_service(catalog, &s));
  CHECK(s.id == 9 && s.address == 0xEFC0000Au && s.free == 0 && s.address_valid == 1);
  CHECK(s.data_channel == 7 && s.type == 3);
  CHECK(s.data_path_count == 2 && s.data_paths[0] == 1 && s.data_paths[1] == 2);
  CHECK(strlen(s.encoded) == 18);
  CHECK_RESULT(ORV_END, orv_next_service(catalog, &s));

  c.size = sizeof c;
  for (int r = orv_first_category(catalog, &c); r == ORV_OK; r = orv_next_category(catalog, &c)) {
    /* Branching on the id keeps the check independent of the order in which the rows come. */
    if (c.id == 1) {
      CHECK(strcmp(c.name, "Caf\xc3\xa9 \xe2\x82\xac \xc2\x81") == 0);
      CHECK(strcmp(c.info_file, "cafe.htm") == 0);
      CHECK(c.kind == ORV_CATEGORY_NODE);
    } else {
      CHECK(c.id == 2 && c.parent == 1 && c.service == 9 && c.kind == ORV_CATEGORY_SERVICE_ENTRY);
    }
    ++count;
  }
  CHECK(count == 2);
  /* The loop's result is out of scope here, so the last error shows that the walk finished at the
     end of the table and not on a failure. A null buffer of size 0 asks for the code alone. */
  CHECK_RESULT(ORV_END, orv_last_error(catalog, NULL, 0));

  /* A row struct from a caller that says it is smaller is refused. */
  s.size = 8;
  CHECK_RESULT(ORV_E_ARGUMENT, orv_first_service(catalog, &s));
  CHECK_RESULT(ORV_OK, orv_close(catalog));
  /* With the right size restored, the refusal can only be due to the closed catalog. */
  s.size = sizeof s;
  CHECK_RESULT(ORV_E_NOT_OPEN, orv_first_service(catalog, &s));
  orv_free(catalog);
}

/* Refused rows: their own result each, a message, and nothing added. */
static void TestRefusals(void) {
  static const struct {
    const char* acronym;
    int result;
  } acronyms[] = {
      {"NINECHARS", ORV_E_TOO_LONG}, {"\xe2\x98\x83", ORV_E_UNMAPPABLE}, /* a snowman */
      {"A\xff", ORV_E_NOT_UTF8},     {"\xc0\xaf", ORV_E_NOT_UTF8},       /* an overlong "/" */
      {"", ORV_E_ARGUMENT},
  };
  orv_catalog* catalog = NULL;
  orv_broadcaster b;
  orv_service s;
  orv_category c;
  char message[256];
  size_t i;
  int rows = 0;

  CHECK_RESULT(ORV_OK, orv_new(&catalog));
  b = Broadcaster(1, "B");
  CHECK_RESULT(ORV_E_NOT_OPEN, orv_add_broadcaster(catalog, &b));
  CHECK_RESULT(ORV_OK, orv_set_server(catalog, 0x44));
  CHECK_RESULT(ORV_OK, orv_create(catalog, In("refusals")));
  for (i = 0; i < sizeof acronyms / sizeof acronyms[0]; ++i) {
    /* Refused rows carry id 1 and the accepted one id 2, so the walk at the end can tell whether a
       refused row was stored. */
    b = Broadcaster(1, acronyms[i].acronym);
    CHECK_RESULT(acronyms[i].result, orv_add_broadcaster(catalog, &b));
    CHECK(orv_last_error(catalog, message, sizeof message) == acronyms[i].result);
    CHECK(message[0] != '\0');
  }
  /* Eight characters of two bytes each fit: the width counts 1252 bytes. */
  b = Broadcaster(2, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
  CHECK_RESULT(ORV_OK, orv_add_broadcaster(catalog, &b));

  s = Service(1, 1, 1);
  s.data_channel = ORV_NUMBER_MAX + 1;
  CHECK_RESULT(ORV_E_RANGE, orv_add_service(catalog, &s));
  /* Starting from a new row drops the out-of-range channel, leaving the count of 11 as the reason
     for refusal. */
  s = Service(1, 1, 1);
  s.data_path_count = 11;
  CHECK_RESULT(ORV_E_RANGE, orv_add_service(catalog, &s));
  s = Service(1, 1, 1);
  s.data_paths[0] = 0;
  CHECK_RESULT(ORV_E_ARGUMENT, orv_add_service(catalog, &s));
  s.size = sizeof s - 1;
  CHECK_RESULT(ORV_E_ARGUMENT, orv_add_service(catalog, &s));

  c = Category(1, 0, 0, "", "");
  /* One character over the limit is refused; moving the NUL down one place then leaves exactly
     ORV_NAME_MAX, which is accepted. */
  memset(c.name, 'n', ORV_NAME_MAX + 1);
  c.name[ORV_NAME_MAX + 1] = '\0';
  CHECK_RESULT(ORV_E_TOO_LONG, orv_add_category(catalog, &c));
  c.name[ORV_NAME_MAX] = '\0';
  CHECK_RESULT(ORV_OK, orv_add_category(catalog, &c));
  /* A member without its NUL is not read past its end. */
  memset(c.name, 'n', sizeof c.name);
  CHECK_RESULT(ORV_E_ARGUMENT, orv_add_category(catalog, &c));
  orv_free(catalog);

  /* Reads the files back through a new handle: one broadcaster, no service and one category must
     remain. */
  CHECK_RESULT(ORV_OK, orv_new(&catalog));
  CHECK_RESULT(ORV_OK, orv_open(catalog, In("refusals"), 0x44));
  b.size = sizeof b;
  for (int r = orv_first_broadcaster(catalog, &b); r == ORV_OK;
       r = orv_next_broadcaster(catalog, &b)) {
    ++rows;
    CHECK(b.id == 2);
  }
  s.size = sizeof s;
  CHECK_RESULT(ORV_END, orv_first_service(catalog, &s));
  c.size = sizeof c;
  CHECK_RESULT(ORV_OK, orv_first_category(catalog, &c));
  CHECK(strlen(c.name) == ORV_NAME_MAX);
  CHECK_RESULT(ORV_END, orv_next_category(catalog, &c));
  CHECK(rows == 1);
  orv_free(catalog);
}

/* Two catalogs in one directory: server 0 is refused naming both, each
 * opens by its server, one that is not there is refused. */
static void TestSeveralCatalogs(void) {
  orv_catalog* catalog = NULL;
  orv_service s;
  char message[256];
  /* The two catalogs differ only in server and address, so address 1 or 2 tells which one was
     opened. */
  Fill(In("two"), 0x12, 1);
  Fill(In("two"), 0x34, 2);

  CHECK_RESULT(ORV_OK, orv_new(&catalog));
  CHECK_RESULT(ORV_E_SEVERAL_CATALOGS, orv_open(catalog, In("two"), 0));
  orv_last_error(catalog, message, sizeof message);
  /* The message must list the servers in this order, as four hexadecimal digits each. */
  CHECK(strstr(message, "0x0012 and 0x0034") != NULL);
  CHECK_RESULT(ORV_E_NO_CATALOG, orv_open(catalog, In("two"), 0x99));
  CHECK_RESULT(ORV_E_DIRECTORY, orv_open(catalog, In("none"), 0));
  CHECK_RESULT(ORV_E_NO_CATALOG, orv_open(catalog, In("empty"), 0));

  s.size = sizeof s;
  CHECK_RESULT(ORV_OK, orv_open(catalog, In("two"), 0x34));
  CHECK(orv_server(catalog) == 0x34);
  CHECK_RESULT(ORV_OK, orv_first_service(catalog, &s));
  CHECK(s.address == 2);
  /* Opens over a catalog that is still open: the handle must switch, and the walk must start in
     the new tables. */
  CHECK_RESULT(ORV_OK, orv_open(catalog, In("two"), 0x12));
  CHECK_RESULT(ORV_OK, orv_first_service(catalog, &s));
  CHECK(s.address == 1);

  /* Destroying the second removes its files, not the first's. */
  CHECK_RESULT(ORV_OK, orv_open(catalog, In("two"), 0x34));
  CHECK_RESULT(ORV_OK, orv_destroy(catalog));
  /* With one catalog left, server 0 is no longer ambiguous and finds 0x12. */
  CHECK_RESULT(ORV_OK, orv_open(catalog, In("two"), 0));
  CHECK(orv_server(catalog) == 0x12);
  CHECK_RESULT(ORV_OK, orv_destroy(catalog));
  /* ORV_E_NO_CATALOG, not ORV_E_DIRECTORY: destroying the last catalog leaves the directory itself
     in place. */
  CHECK_RESULT(ORV_E_NO_CATALOG, orv_open(catalog, In("two"), 0));
  orv_free(catalog);
}

int main(int argc, char** argv) {
  /* The limit leaves room in both path buffers: 400 characters, a slash, "refusals" and a NUL make
     410 bytes of In's 1024. */
  if (argc != 2 || strlen(argv[1]) > 400) {
    fprintf(stderr, "usage: catalog_c_test SCRATCH_DIR\n");
    return 2;
  }
  strcpy(scratch, argv[1]);
  TestWords();
  TestCodec();
  TestCreateOpenWalk();
  TestRefusals();
  TestSeveralCatalogs();
  /* Returns 1 and not the count: where an exit status keeps only its low eight bits, 256 failures
     would read as success. */
  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("C interface ok\n");
  return 0;
}
