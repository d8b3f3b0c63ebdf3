// CXCatalog is the catalog of one broadcasting server: four tables
// (services, categories, broadcasters, data paths), the service lookup file
// "svclut.txt" beside them, and the packaging of the tables into a
// self-extracting program for broadcast.
//
// Sending side:
//
//   CXCatalog catalog;
//   catalog.SetServerID(0x12);            // tables CAT_0012, SVC_0012, ...
//   catalog.SetDBPath("C:\\cat\\db");     // where svclut.txt is written
//   catalog.CreateCatalog();              // in the current directory
//   catalog.Add(&service); catalog.Add(&category); ...
//   catalog.CompressCatalog(message, sizeof message);
//
// Receiving side:
//
//   catalog.SetCatalogPath("C:\\incoming");
//   if (catalog.OpenCatalog() == 1)
//     for (unsigned long r = catalog.GetFirst(&svc); r == 1;
//          r = catalog.GetNext(&svc)) { svc.DecodeProtocolAddress(); ... }
//
// Directories: the catalog path is where OpenCatalog finds the tables and
// where packaging leaves a second copy of its program; the database path
// holds the lookup file and the table files that packaging takes; the
// working path is packaging's scratch directory; the catalog root, the
// database path up to its last "\" or "/", holds the tools in "bin" and
// receives the outputs in "Catalog".
//
// Copies of a catalog share its tables, paths and lookup file: what is set
// or opened through one is seen through the other; the last copy to go
// releases them. The numeric server identifier is each object's own.
//
// A catalog object is used by one thread at a time. CompressCatalog changes
// the process's current directory.

#ifndef ORVANEL_CXCATALOG_H_
#define ORVANEL_CXCATALOG_H_

#include "orvanel/CXBroadcaster.h"
#include "orvanel/CXCatalogCategory.h"
#include "orvanel/CXCatalogSvc.h"
#include "orvanel/CXDataPath.h"
#include "orvanel/CXErrorManager.h"

namespace orvanel {
class CatalogState;
struct CatalogAccess;
}  // namespace orvanel

class ORVANEL_API CXCatalog : public CXErrorManager {
 public:
  // The result of CompressCatalog.
  enum Ctlg_Compress_Error_t {
    CCE_NO_ERROR = 0,             // packaged; the message is empty
    CCE_COPY_FAILED = 1,          // copying a file failed
    CCE_WORKING_PATH_FAILED = 2,  // the working path could not be prepared
    CCE_PROCESS_NOT_STARTED = 3   // one of the two tools could not be run
  };

  static const char* const m_cszCatalogName;               // "CTLG"
  static const char* const m_cszCatalogCategoryDBName;     // "CAT_"
  static const char* const m_cszCatalogServiceDBName;      // "SVC_"
  static const char* const m_cszCatalogBroadcasterDBName;  // "BRDC"
  static const char* const m_cszCatalogDataPathDBName;     // "DPAT"

  // Error codes: only a failed Add of a service sets one.
  static const unsigned long NO_ERROR_CODE = 0;  // "No error"
  static const unsigned long CAT_UNABLE_TO_ADD_OBJECT =
      1;  // "Unable to add the object in the database."

  CXCatalog();
  // A copy shares the source's held objects and takes its last error and
  // numeric server identifier.
  CXCatalog(const CXCatalog& source);
  CXCatalog& operator=(const CXCatalog& source);
  // Closes the lookup file and, after setting pack and flush, every table.
  virtual ~CXCatalog();

  // The numeric server identifier, found by OpenCatalog in the category
  // table's file name; 0 until then.
  unsigned long GetServerID(unsigned short* out);
  unsigned short GetServerID();

  // Sets the server identifier text, "%04x" of id, from which every table
  // and package name is formed. The numeric identifier is not changed.
  void SetServerID(unsigned long id);
  // Paths are stored as given; a null path is ignored (SetDBPath and
  // SetWorkingPath then return 0). They are bytes, passed to the system as
  // they are: on Windows in the ANSI code page (the system's "A" calls), on
  // Linux as the file names' own bytes. No path is cut.
  void SetCatalogPath(const char* path);
  unsigned long SetDBPath(const char* path);
  unsigned long SetWorkingPath(const char* path);
  // Keeps a copy of name (a null name leaves none). Returns 1.
  unsigned long SetComputerNameA(const char* name);
  // Returns 0; does nothing.
  unsigned long Connect();

  // Creates the four tables, empty, in the current directory and leaves
  // them open. Non-zero on success; 0 as soon as one cannot be created.
  unsigned long CreateCatalog();

  // Each appends one row to its table: 1 on success, 0 on failure or for a
  // null record. Adding a service encodes its protocol address afresh and
  // sets CAT_UNABLE_TO_ADD_OBJECT when it fails. Adding a service entry
  // (a category with identifier, parent and service set) also writes its
  // line to the lookup file.
  unsigned long Add(CXCatalogSvc* record);
  unsigned long Add(CXCatalogCategory* record);
  unsigned long Add(CXBroadcaster* record);
  unsigned long Add(CXDataPath* record);

  // Finds the catalog in the catalog path (the first CAT_* file), sets the
  // server identifier from its name and opens the four tables. 1 when all
  // are open; 0 when no catalog is there; else the failed open's result.
  unsigned long OpenCatalog();

  // Walk one table each: 1 when the record was filled from the first or
  // next row; 0 at the end or for a null record; else the result of the
  // field that could not be read.
  unsigned long GetFirst(CXCatalogSvc* record);
  unsigned long GetFirst(CXCatalogCategory* record);
  unsigned long GetFirst(CXBroadcaster* record);
  unsigned long GetFirst(CXDataPath* record);
  unsigned long GetNext(CXCatalogSvc* record);
  unsigned long GetNext(CXCatalogCategory* record);
  unsigned long GetNext(CXBroadcaster* record);
  unsigned long GetNext(CXDataPath* record);

  // Closes the four tables. Returns 1.
  unsigned long CloseCatalog();
  // Deletes the eight table files of the catalog that OpenCatalog opened,
  // closing first those of its tables this object holds open (a table that
  // CreateCatalog has made since stays open). Returns 1 when none of the
  // eight files exists afterwards (a file that was never there counts as
  // gone), else 0; the last error is not changed.
  unsigned long DestroyCatalog();

  // Packages the tables of the database path into the program
  // "CTLG<sid>.exe", left in the catalog root's "Catalog" and in the
  // catalog path, with svclut.txt beside the first. The buffer (cleared
  // first, always NUL-terminated) receives the message of a failure.
  //
  // The working path is scratch: made when missing, and when it exists
  // emptied of every file it holds, then removed at the end whatever
  // happened; give it a directory of its own. The catalog path, the
  // catalog root's "bin" (holding pkzip.exe and zip2exe.exe) and its
  // "Catalog" must exist. Packaging changes the current directory: give
  // absolute paths.
  //
  // The outputs change together: they take their places only once every
  // step has succeeded, and a failure leaves those of the run before as
  // they were. Refused before anything is touched: a working path that is,
  // or holds, the database path, the catalog root, its "bin" or "Catalog",
  // or the catalog path (CCE_WORKING_PATH_FAILED); a lookup file missing a
  // line that an Add could not write to it (CCE_COPY_FAILED, until a
  // category added after packaging begins the file anew); on posix an
  // empty catalog path (CCE_COPY_FAILED). Paths in messages are shown as
  // the system spells them.
  Ctlg_Compress_Error_t CompressCatalog(char* buffer, unsigned int size);

 private:
  // The library's own ways into a catalog (the C interface's and its
  // tools'), which callers do not see.
  friend struct orvanel::CatalogAccess;

  static const char* const M_LPCSZ_ERROR_MESSAGES[2];

  void Init();
  unsigned long SetLastError(unsigned long code);

  // The fourteen held objects (tables, texts, lookup file, computer name),
  // shared by counted reference between copies.
  orvanel::CatalogState* m_pState;
  unsigned short m_usServerID;
};

#endif  // ORVANEL_CXCATALOG_H_
