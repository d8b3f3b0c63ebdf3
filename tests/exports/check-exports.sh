#!/bin/sh
# Usage: check-exports.sh so|dll LIBRARY
# Passes when the library exports the five catalog classes, their base and
# DecodeProtocolAddressFromCatalog, and nothing of its internals.
set -u
kind=$1
lib=$2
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
leaks=$(printf '%s\n' "$symbols" |
        grep -E 'orvanel::|CXDataBase|EncodeProtocolAddressToCatalog|LookupFile|CatalogState|IndexFile|TableFile' |
        grep -v -E '^(typeinfo|vtable) ' || true)
if [ -n "$leaks" ]; then
  echo "internal symbols exported:" >&2
  printf '%s\n' "$leaks" >&2
  status=1
fi
[ $status -eq 0 ] && echo "exports ok"
exit $status
