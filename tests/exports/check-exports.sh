#!/bin/sh
# Usage: check-exports.sh so|dll LIBRARY C_HEADER EXPORT_LIST
# Passes when the library exports the five catalog classes, their base and
# DecodeProtocolAddressFromCatalog, and nothing of its internals; and when
# the C functions it exports unmangled (versioned ORVANEL_1 in the .so) are
# exactly those C_HEADER declares and EXPORT_LIST (the .def or version
# script the build takes them from) lists; and when the maintenance tier's
# functions (maintenance.h beside C_HEADER) are exported, each of them,
# nothing else of its namespace, in the .so under the version the header's
# ORVANEL_MAINTENANCE_VERSION names.
set -u
kind=$1
lib=$2
header=$3
list=$4
case $kind in
  so)  symbols=$(nm -D --defined-only "$lib" | awk '{print $3}' | c++filt) ;;
  dll) symbols=$(x86_64-w64-mingw32-objdump -p "$lib" |
                 sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
                 awk 'NR>1 && NF>=2 {print $NF}' | c++filt) ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac
status=0
for wanted in 'CXErrorManager::GetLastError' \
              'CXCatalog::SetServerID' \
              'CXCatalog::m_cszCatalogName' \
              'CXCatalog::CompressCatalog' \
              'CXBroadcaster::SetAcronym' \
              'CXCatalogCategory::GetType' \
              'CXDataPath::SetDataLinkType' \
              'CXCatalogSvc::EncodeProtocolAddress' \
              'CXCatalogSvc::M_LPCSZ_ERROR_MESSAGES' \
              'DecodeProtocolAddressFromCatalog' \
              'CXCatalog::CreateCatalog()' \
              'CXCatalog::Add(CXCatalogSvc*)' \
              'CXCatalog::Add(CXCatalogCategory*)' \
              'CXCatalog::Add(CXBroadcaster*)' \
              'CXCatalog::Add(CXDataPath*)' \
              'CXCatalog::OpenCatalog()' \
              'CXCatalog::GetFirst(CXCatalogSvc*)' \
              'CXCatalog::GetNext(CXDataPath*)' \
              'CXCatalog::CloseCatalog()' \
              'CXCatalog::DestroyCatalog()'; do
  if ! printf '%s\n' "$symbols" | grep -q -F "$wanted"; then
    echo "missing export: $wanted" >&2
    status=1
  fi
done
# Anything of ours that is not one of the exported classes or the decoder is
# an internal that leaked. Toolchain runtime symbols (typeinfo of std, the
# C runtime on Windows, weak template instances) are not ours and are left.
leaks=$(printf '%s\n' "$symbols" | grep -v 'orvanel_maintenance::' |
        grep -E 'orvanel::|CXDataBase|EncodeProtocolAddressToCatalog|LookupFile|CatalogState|IndexFile|TableFile' |
        grep -v -E '^(typeinfo|vtable) ' || true)
if [ -n "$leaks" ]; then
  echo "internal symbols exported:" >&2
  printf '%s\n' "$leaks" >&2
  status=1
fi

# The C interface: what the header declares, the list names and the
# library exports are one set.
declared=$(grep '^ORV_API' "$header" | sed 's/(.*//; s/.*[ *]//' | sort -u)
listed=$(grep -o '\borv_[a-z0-9_]*' "$list" | sort -u)
case $kind in
  so)  exported=$(nm -D --defined-only "$lib" | awk '$3 ~ /^orv_/ {print $3}')
       unversioned=$(printf '%s\n' "$exported" | grep -v '@@ORVANEL_1$' || true)
       if [ -n "$unversioned" ]; then
         echo "C functions without the version ORVANEL_1:" >&2
         printf '%s\n' "$unversioned" >&2
         status=1
       fi
       exported=$(printf '%s\n' "$exported" | sed 's/@.*//' | sort -u) ;;
  dll) exported=$(printf '%s\n' "$symbols" | grep '^orv_' | sort -u) ;;
esac
[ -n "$declared" ] || { echo "no ORV_API declaration in $header" >&2; status=1; }
# same WHAT A B: A and B (sorted lists) are the same, else say what differs.
same() {
  [ "$2" = "$3" ] && return 0
  echo "the header and $1 differ:" >&2
  printf '%s\n' "$2" >/tmp/exports-declared.$$
  printf '%s\n' "$3" | diff /tmp/exports-declared.$$ - >&2
  rm -f /tmp/exports-declared.$$
  status=1
}
same "$list" "$declared" "$listed"
same "the library's exported C functions" "$declared" "$exported"

# The maintenance tier: the functions its header declares by name are
# the ones of its namespace the library exports.
tier=$(dirname "$header")/maintenance.h
tier_declared=$(grep '^ORVANEL_API' "$tier" | sed 's/(.*//; s/.*[ *]//' | sort -u)
tier_exported=$(printf '%s\n' "$symbols" | sed -n 's/^orvanel_maintenance::\([A-Za-z0-9_]*\)(.*/\1/p' | sort -u)
[ -n "$tier_declared" ] || { echo "no ORVANEL_API declaration in $tier" >&2; status=1; }
same "the library's exported tier functions" "$tier_declared" "$tier_exported"
if [ "$kind" = so ]; then
  version=$(sed -n 's/^#define ORVANEL_MAINTENANCE_VERSION \([0-9]*\).*/\1/p' "$tier")
  grep -q "^ORVANEL_MAINTENANCE_$version {" "$list" || {
    echo "$list has no version node ORVANEL_MAINTENANCE_$version for the tier" >&2
    status=1
  }
  stray=$(nm -D --defined-only "$lib" | awk '{print $3}' | c++filt |
          grep '^orvanel_maintenance::' | grep -v "@@ORVANEL_MAINTENANCE_$version\$" || true)
  if [ -n "$stray" ]; then
    echo "tier functions without the version ORVANEL_MAINTENANCE_$version:" >&2
    printf '%s\n' "$stray" >&2
    status=1
  fi
fi
[ $status -eq 0 ] && echo "exports ok"
exit $status
