// The four file operations of packaging: test a path, make a directory,
// empty a directory, delete a directory. Paths are joined with "\" as the
// catalog forms them; results are Windows system error codes on every
// platform (0 = success) unless said otherwise.

#ifndef ORVANEL_CATALOG_PACKAGE_FILES_H_
#define ORVANEL_CATALOG_PACKAGE_FILES_H_

namespace orvanel {

// 1 when a file or a directory at `path` exists and can be opened for
// reading and writing while others may read and write it too; else 0 (also
// for a null path).
unsigned long PathExists(const char* path);

// Makes the one directory `path`; its parent must exist. 0, or the system
// error code (3 for a missing parent, 183 for an existing entry, 87 for a
// null path).
unsigned long MakeDirectory(const char* path);

// Deletes every file directly in the directory `path`; subdirectories and
// what they hold are left alone, and a file that cannot be deleted is
// skipped. 0 when the directory could be listed; 87 for a null path; 161 for
// a path of 256 characters or more (the search pattern, path + "\*.*", must
// fit the 260 characters of a Windows path); else the system error code of
// the listing.
unsigned long EmptyDirectory(const char* path);

// Empties the directory `path`, then removes it. 0 on success; 87 for a null
// path; 1003 when it could not be emptied (it is then left alone); else the
// system error code of the removal (145 while a subdirectory remains).
unsigned long DeleteDirectory(const char* path);

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_PACKAGE_FILES_H_
