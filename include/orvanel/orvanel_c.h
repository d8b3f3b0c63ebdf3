/* The C interface of the catalog library, for every compiler and language
 * that cannot use its C++ classes: C, Visual C++, and bindings (Python's
 * orvanel package stands on it). It compiles as C99 and as C++.
 *
 * A catalog is an opaque handle. Records pass as plain structs of
 * fixed-width members whose first member, `size`, the caller sets to the
 * struct's size (sizeof), so that a later version can add members at the
 * end and still serve callers built against this one. One call writes or
 * reads one row.
 *
 * Texts are UTF-8 here; the tables hold code page 1252, and the library
 * converts both ways. The five bytes 1252 leaves undefined (0x81, 0x8D,
 * 0x8F, 0x90, 0x9D) are the characters U+0081, U+008D, U+008F, U+0090 and
 * U+009D, so that every byte a table holds reads as a character and goes
 * back as the same byte. A field's width counts 1252 bytes. A text that is
 * too long for its field, holds a character 1252 has not, or is not
 * well-formed UTF-8 is refused with its own result; it is never cut.
 *
 * Paths: on Linux UTF-8 (bytes, as the system takes them); on Windows the
 * ANSI code page, as the library's C++ classes pass them to the system.
 * Paths are used as given, with "\" or "/" between names.
 *
 * Results: every function that can fail returns an int from one code
 * space: ORV_OK (0); ORV_END when a walk has passed the last row; the
 * library's own failures (negative, ORV_E_...); and the Windows system
 * error codes that the table store and the system report, positive, the
 * same numbers on every platform (2: a file is missing, 5: access is
 * denied, 13: a file is damaged, 32: another writer has the table, ...).
 * orv_result_text gives each code's words; orv_last_error a handle's last
 * result with its message, which may say more (which file, which
 * catalogs). No C++ exception leaves a function of this interface;
 * nothing allocated by one side is freed by the other.
 *
 * Threads: a handle is used by one thread at a time; different handles
 * may be used in parallel, except that orv_create, the adding functions,
 * orv_close, orv_destroy and orv_free of a created catalog, and
 * orv_package, change the process's current directory while they run
 * (the tables a catalog creates are named relative to it) and give it
 * back before they return: while one runs no other thread may depend on
 * the current directory. orv_encode draws from the process's one random
 * source; call it from one thread at a time. Everything else may run in
 * parallel.
 *
 * What stays from version to version: the names, arguments and results of
 * these functions, the values of the ORV_ codes, and the members of the
 * structs, in their order and at their offsets (new members only at the
 * end, behind a larger size); a struct's size from an earlier version is
 * always accepted. Words of results and messages may change.
 *
 * Not here yet: checking a catalog's files (the operators' `orvanel check`
 * has it; it will come to this interface with the tools' own layer). */

#ifndef ORVANEL_ORVANEL_C_H_
#define ORVANEL_ORVANEL_C_H_

#include <stddef.h>
#include <stdint.h>

#if defined(ORVANEL_STATIC)
#define ORV_API
#elif defined(_WIN32)
#if defined(ORVANEL_BUILDING)
#define ORV_API __declspec(dllexport)
#else
#define ORV_API __declspec(dllimport)
#endif
#else
#define ORV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- results ----------------------------------------------------------- */

enum {
  ORV_OK = 0,
  ORV_END = -1,                 /* a walk has passed the last row */
  ORV_E_ARGUMENT = -2,          /* a null handle, record or buffer, or a bad size */
  ORV_E_NO_MEMORY = -3,         /* the library could not allocate */
  ORV_E_TOO_LONG = -4,          /* a text is too long for its field */
  ORV_E_UNMAPPABLE = -5,        /* a text holds a character 1252 has not */
  ORV_E_NOT_UTF8 = -6,          /* a text is not well-formed UTF-8 */
  ORV_E_BUFFER = -7,            /* a caller's buffer is too small */
  ORV_E_RANGE = -8,             /* a number does not fit its field, or a list is too long */
  ORV_E_NO_CATALOG = -9,        /* no catalog (of that server) in the directory */
  ORV_E_SEVERAL_CATALOGS = -10, /* several catalogs in the directory, none chosen */
  ORV_E_NOT_OPEN = -11,         /* the catalog is neither created nor opened */
  ORV_E_CREATE_FAILED = -12,    /* a table could not be created */
  ORV_E_ADD_FAILED = -13,       /* the row could not be added */
  ORV_E_READ_FAILED = -14,      /* a row could not be read */
  ORV_E_DESTROY_FAILED = -15,   /* a table file is still there */
  ORV_E_COPY_FAILED = -16,      /* packaging: copying a file failed */
  ORV_E_WORKING_PATH = -17,     /* packaging: the working path could not be prepared */
  ORV_E_PROCESS = -18,          /* packaging: one of the two tools could not be run */
  ORV_E_BAD_ADDRESS = -19,      /* an encoded protocol address failed its check */
  ORV_E_DIRECTORY = -20,        /* a directory could not be entered or listed */
  ORV_E_INTERNAL = -21          /* a fault inside the library */
};

/* The words of a result, in English; never NULL (an unknown code has
 * words too). Valid for the life of the process. */
ORV_API const char* orv_result_text(int result);

/* The library's version, "MAJOR.MINOR.PATCH". */
ORV_API const char* orv_version(void);

/* ---- records ------------------------------------------------------------ */

/* Widths of the tables' text fields, in code page 1252 characters, and
 * the sizes of the struct members that hold them in UTF-8 (up to three
 * bytes a character, and the NUL). */
#define ORV_ACRONYM_MAX 8
#define ORV_NAME_MAX 30
#define ORV_INFO_FILE_MAX 253
#define ORV_ACRONYM_SIZE (3 * ORV_ACRONYM_MAX + 1)
#define ORV_NAME_SIZE (3 * ORV_NAME_MAX + 1)
#define ORV_INFO_FILE_SIZE (3 * ORV_INFO_FILE_MAX + 1)
/* The encoded protocol address: 18 characters, none of them 0, and a NUL. */
#define ORV_ENCODED_SIZE 19
/* The most data paths a service lists; the largest number a data channel,
 * service type or data link type can hold (the tables' number fields are
 * five digits wide). */
#define ORV_DATA_PATHS_MAX 10
#define ORV_NUMBER_MAX 99999u

typedef struct orv_broadcaster {
  uint32_t size; /* sizeof(orv_broadcaster) */
  uint16_t id;
  char acronym[ORV_ACRONYM_SIZE]; /* 1 to 8 characters */
} orv_broadcaster;

typedef struct orv_data_path {
  uint32_t size; /* sizeof(orv_data_path) */
  uint16_t id;
  uint16_t broadcaster;
  uint32_t link_type; /* 1 is the default kind of link; any other is the caller's */
} orv_data_path;

typedef struct orv_service {
  uint32_t size; /* sizeof(orv_service) */
  uint16_t id;
  uint16_t data_path_count; /* entries of data_paths in use, none of them 0 */
  uint32_t address;         /* the protocol address, an IPv4 address in host order */
  uint32_t data_channel;
  uint32_t type;
  uint16_t data_paths[ORV_DATA_PATHS_MAX];
  uint8_t free;                   /* 1: free to receive; 0: not */
  uint8_t address_valid;          /* read rows: 1 when encoded passed its check */
  char encoded[ORV_ENCODED_SIZE]; /* the encoded protocol address */
} orv_service;

/* A category node, or a service entry that places service `service` under
 * category `parent` (all three identifiers set). */
enum { ORV_CATEGORY_UNDEFINED = 0, ORV_CATEGORY_NODE = 1, ORV_CATEGORY_SERVICE_ENTRY = 2 };

typedef struct orv_category {
  uint32_t size; /* sizeof(orv_category) */
  uint16_t id;
  uint16_t parent;
  uint16_t service;
  uint16_t kind; /* read rows: ORV_CATEGORY_..., from the three identifiers */
  char name[ORV_NAME_SIZE];
  char info_file[ORV_INFO_FILE_SIZE];
} orv_category;

/* ---- the catalog --------------------------------------------------------- */

typedef struct orv_catalog orv_catalog;

/* A new handle, configured with nothing. *catalog is NULL on failure. */
ORV_API int orv_new(orv_catalog** catalog);
/* Closes the catalog (packing and flushing a created one's tables, as the
 * C++ class's destructor does) and frees the handle. NULL is ignored. */
ORV_API void orv_free(orv_catalog* catalog);

/* The configuration, as the C++ class keeps it: the server identifier,
 * from which every table and package name is formed; the catalog path
 * (where a package's second copy is left); the database path (where the
 * lookup file "svclut.txt" is written and the tables packaging takes
 * are); the working path (packaging's scratch directory, emptied and
 * removed: give it a directory of its own). Paths are stored as given. */
ORV_API int orv_set_server(orv_catalog* catalog, uint16_t server);
ORV_API int orv_set_catalog_path(orv_catalog* catalog, const char* path);
ORV_API int orv_set_db_path(orv_catalog* catalog, const char* path);
ORV_API int orv_set_working_path(orv_catalog* catalog, const char* path);

/* Creates the four tables of the configured server, empty, in `directory`
 * (which must exist), and leaves them open for adding. Without a database
 * path, `directory` becomes it. */
ORV_API int orv_create(orv_catalog* catalog, const char* directory);

/* Each appends one row to a created catalog. orv_add_service writes the
 * freshly encoded protocol address into service->encoded. A service entry
 * (a category with its three identifiers set) also adds its line to the
 * lookup file. */
ORV_API int orv_add_broadcaster(orv_catalog* catalog, const orv_broadcaster* broadcaster);
ORV_API int orv_add_data_path(orv_catalog* catalog, const orv_data_path* data_path);
ORV_API int orv_add_service(orv_catalog* catalog, orv_service* service);
ORV_API int orv_add_category(orv_catalog* catalog, const orv_category* category);

/* Opens, for reading, the catalog in `directory`: with server 0 the only
 * catalog there (ORV_E_SEVERAL_CATALOGS, naming them in the message, when
 * there are several), else the catalog of that server. Opening changes no
 * file. The catalog path becomes `directory`. */
ORV_API int orv_open(orv_catalog* catalog, const char* directory, uint16_t server);
/* The server of the opened catalog, or the configured one. */
ORV_API uint16_t orv_server(const orv_catalog* catalog);

/* Walks, one table each: orv_first_... fills the record from the first row,
 * orv_next_... from the next; ORV_END after the last. Services come with
 * their address decoded: address and free hold the encoded values and
 * address_valid is 1, or address is 0, free 0 and address_valid 0 when the
 * encoded text fails its check (the walk goes on). */
ORV_API int orv_first_broadcaster(orv_catalog* catalog, orv_broadcaster* broadcaster);
ORV_API int orv_next_broadcaster(orv_catalog* catalog, orv_broadcaster* broadcaster);
ORV_API int orv_first_data_path(orv_catalog* catalog, orv_data_path* data_path);
ORV_API int orv_next_data_path(orv_catalog* catalog, orv_data_path* data_path);
ORV_API int orv_first_service(orv_catalog* catalog, orv_service* service);
ORV_API int orv_next_service(orv_catalog* catalog, orv_service* service);
ORV_API int orv_first_category(orv_catalog* catalog, orv_category* category);
ORV_API int orv_next_category(orv_catalog* catalog, orv_category* category);

/* Closes the four tables; the handle can create or open again. */
ORV_API int orv_close(orv_catalog* catalog);

/* Deletes the eight table files of the catalog that orv_open opened;
 * ORV_E_DESTROY_FAILED when one is still there. */
ORV_API int orv_destroy(orv_catalog* catalog);

/* Packages the tables of the database path into the self-extracting
 * program "CTLG<server>.exe", left in the catalog root's "Catalog" (the
 * catalog root is the database path's parent; its "bin" holds the
 * packaging tools) and in the catalog path. The message of a failure
 * goes to orv_last_error. The current
 * directory is the caller's again when this returns. Signing a package is
 * the operators' command's work, not the library's. */
ORV_API int orv_package(orv_catalog* catalog);

/* The handle's last result (ORV_OK before any failure) and, given a
 * buffer of non-zero size, its message, NUL-terminated and cut to fit. */
ORV_API int orv_last_error(const orv_catalog* catalog, char* buffer, size_t size);

/* ---- the protocol address codec ------------------------------------------ */

/* Writes the 18 characters and a NUL of the encoded protocol address of
 * `address` and `free` (non-zero: free) into `encoded`. */
ORV_API int orv_encode(uint32_t address, int free, char encoded[ORV_ENCODED_SIZE]);
/* Decodes the first 18 characters of `encoded` (which is not changed):
 * ORV_OK with *address and *free set, or ORV_E_BAD_ADDRESS when the text
 * fails its check. */
ORV_API int orv_decode(const char* encoded, uint32_t* address, int* free);

#ifdef __cplusplus
}
#endif

#endif /* ORVANEL_ORVANEL_C_H_ */
