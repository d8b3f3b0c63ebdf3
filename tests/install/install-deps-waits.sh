#!/bin/sh
# scripts/install-deps as root with every package missing, against a fake
# apt-get: a lock another package manager holds is waited for (bounded,
# with a message); any other failure is final at once.
#
#   install-deps-waits.sh SOURCE_DIR
set -eu
script=$1/scripts/install-deps
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-install-deps.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install-deps check: $*" >&2; exit 1; }
mkdir "$scratch/bin"
printf '#!/bin/sh\necho 0\n' >"$scratch/bin/id"
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query"
# apt-get fails as $FAKE_FAILURE says for the first $FAKE_HELD calls.
cat >"$scratch/bin/apt-get" <<'FAKE'
#!/bin/sh
calls=$(($(cat "$FAKE_DIR/calls" 2>/dev/null || echo 0) + 1))
echo "$calls" >"$FAKE_DIR/calls"
echo "$*" >>"$FAKE_DIR/args"
if [ "$calls" -le "$FAKE_HELD" ]; then
  echo "$FAKE_FAILURE" >&2
  exit 100
fi
FAKE
chmod +x "$scratch/bin/"*

lock="E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)"
# held calls | failure | wait | expected status | calls | in the messages
while IFS='|' read -r held failure wait status calls said; do
  rm -f "$scratch/calls" "$scratch/args"
  set +e
  PATH="$scratch/bin:$PATH" FAKE_DIR=$scratch FAKE_HELD=$held FAKE_FAILURE=$failure \
    ORVANEL_APT_WAIT=$wait ORVANEL_APT_POLL=1 sh "$script" >"$scratch/out" 2>&1
  got=$?
  set -e
  [ "$got" = "$status" ] || fail "held $held, wait $wait: exit $got, not $status: $(cat "$scratch/out")"
  [ "$(cat "$scratch/calls")" = "$calls" ] ||
    fail "held $held, wait $wait: $(cat "$scratch/calls") calls of apt-get, not $calls"
  grep -q "$said" "$scratch/out" || fail "held $held, wait $wait: no \"$said\" in: $(cat "$scratch/out")"
done <<CASES
2|$lock|30|0|4|waiting (up to 30s)
9|$lock|2|1|3|still holds its lock after 2s
1|E: Unable to locate package wine64|30|1|1|Unable to locate package
CASES
echo "install-deps ok"
