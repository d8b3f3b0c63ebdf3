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
#
# The tools (tools/) are a layer over the library: a tool includes the
# public headers (include/orvanel/, the maintenance tier among them) and
# the tools' own code under tools/, nothing of src/, and no tool's include
# path holds src/.
# Usage: check-includes.sh SOURCE_DIR
set -u
src="$1/src"
tools="$1/tools"

check_src() {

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
done
}

# resolves FILE TARGET: whether TARGET (an include's path) names a file
# under tools/, from FILE's own directory or one above it up to tools/.
resolves() {
  dir=$(dirname "$1")
  while :; do
    [ -f "$dir/$2" ] && return 0
    [ "$dir" = "$tools" ] && return 1
    case "$dir" in "$tools"/*) dir=$(dirname "$dir") ;; *) return 1 ;; esac
  done
}

check_tools() {
  [ -d "$tools" ] || return 0
  for file in $(find "$tools" -name '*.h' -o -name '*.cc' -o -name '*.cc.in' | sort); do
    rel=${file#"$1"/}
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | while IFS= read -r line; do
      number=${line%%:*}
      target=$(printf '%s\n' "$line" | sed -n 's/.*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p')
      case "$target" in
        orvanel/*)
          if [ ! -f "$1/include/$target" ]; then
            echo "$rel:$number: \"$target\" is no public header of include/orvanel/" >&2
            echo fail
          fi ;;
        *)
          if ! resolves "$file" "$target"; then
            if [ -f "$src/$target" ]; then
              echo "$rel:$number: a tool may not include the library's internal \"$target\"; use the maintenance tier (orvanel/maintenance.h)" >&2
            else
              echo "$rel:$number: \"$target\" is neither a public header nor the tools' own" >&2
            fi
            echo fail
          fi ;;
      esac
    done
  done
  # No tool's include path reaches into src/.
  for list in $(find "$tools" "$1/cmake/windows-extractor" -name CMakeLists.txt -o -name '*.cmake' 2>/dev/null | sort); do
    rel=${list#"$1"/}
    grep -n 'include_directories' "$list" | grep -E '(/|[{ ])src([/ )}]|$)' | while IFS= read -r line; do
      echo "$rel:${line%%:*}: a tool's include path holds src/" >&2
      echo fail
    done
  done
}

{ check_src "$1"; check_tools "$1"; } | grep -c fail >/dev/null && exit 1
exit 0
