// package --sign: the package and its signature published together, the
// signature first. The library publishes its program itself, so it runs
// into a scratch catalog root of the command's own, inside the real root
// (whose tools and tables it reaches through hard links, so a writer's
// locks are the same files'): the program is signed there, then each
// signature goes beside its place before its program does. A crash in
// between leaves a new signature beside the old program, which fails to
// verify: a receiver refuses it and never takes the old program as new.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_SIGNED_PACKAGE_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_SIGNED_PACKAGE_H_

#include <cstdint>
#include <filesystem>

#include "store/catalog_package.h"

namespace orvanel_cli {

// As PackageCatalog (store/catalog_package.h), root/bin made from the shipped
// tools as it makes it, and CTLG<sid>.exe.minisig beside both programs and
// svclut.txt.minisig beside the root's svclut.txt, signed with the secret
// key at `key`, expiring `expires_after` seconds from now (0: never). The
// key is read before anything is made; a Failure leaves the published files
// as they were, or (a crash between the two renames) a signature that
// refuses.
Package PackageSigned(uint16_t server, const std::filesystem::path& db,
                      const std::filesystem::path& catalog, const std::filesystem::path& work,
                      const std::filesystem::path& key, long long expires_after = 0);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_SIGNED_PACKAGE_H_
