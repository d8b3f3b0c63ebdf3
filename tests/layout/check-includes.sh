#!/bin/sh
# The library's layout, as its #include lines show it:
#   capi (the C interface) -> catalog and everything below it, text
#   maintenance (the tools' tier) -> catalog and everything below it, text
#   catalog -> records, codec, xbase (the table store), platform (the seam)
#   records -> codec;  xbase -> platform;  codec, platform and text (the
#   code page) -> nothing above
# Any of them may use the public headers in include/orvanel/. Only the seam,
# src/platform/, includes system headers (the <name.h> headers of the C
# library and the operating system, and <filesystem>); the C++ standard
# library's own headers are everyone's. Above the seam everything reaches
# the system through its one object, platform/env.h: the halves' own calls
# (system_calls.h, system_file.h, system_clock.h) are the seam's alone.
# Usage: check-includes.sh SOURCE_DIR
set -u
src="$1/src"

# allowed SUBSYSTEM: the folders under src/ that SUBSYSTEM may include from.
allowed() {
  case "$1" in
    capi)     echo "capi catalog records codec xbase platform text" ;;
    maintenance) echo "maintenance catalog records codec xbase platform text" ;;
    catalog)  echo "catalog records codec xbase platform" ;;
    records)  echo "records codec" ;;
    codec)    echo "codec" ;;
    xbase)    echo "xbase platform" ;;
    platform) echo "platform" ;;
    text)     echo "text" ;;
    *)        echo "" ;;
  esac
}

for dir in "$src"/*/; do
  subsystem=$(basename "$dir")
  permitted=$(allowed "$subsystem")
  if [ -z "$permitted" ]; then
    echo "src/$subsystem: a folder the layout does not know; add it to $0" >&2
    echo fail
    continue
  fi
  for file in $(find "$dir" -name '*.h' -o -name '*.cc' | sort); do
    rel=${file#"$1"/}
    grep -n '^[[:space:]]*#[[:space:]]*include' "$file" | while IFS= read -r line; do
      number=${line%%:*}
      target=$(printf '%s\n' "$line" | sed -n 's/.*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*/\1/p')
      case "$target" in
        \"orvanel/*) continue ;;
        \"platform/system_calls.h\"|\"platform/system_file.h\"|\"platform/system_clock.h\")
          if [ "$subsystem" != platform ]; then
            echo "$rel:$number: $target is the seam's own; call through platform/env.h" >&2
            echo fail
          fi ;;
        \"*/*\")
          top=${target#\"}
          top=${top%%/*}
          ok=no
          for p in $permitted; do [ "$top" = "$p" ] && ok=yes; done
          if [ $ok = no ]; then
            echo "$rel:$number: $subsystem may not include $target" >&2
            echo fail
          fi ;;
        \"*) echo "$rel:$number: include $target by its path under src/" >&2; echo fail ;;
        \<*.h\>|\<filesystem\>)
          if [ "$subsystem" != platform ]; then
            echo "$rel:$number: only src/platform/ includes the system header $target" >&2
            echo fail
          fi ;;
      esac
    done
  done
done | grep -c fail >/dev/null && exit 1
exit 0
