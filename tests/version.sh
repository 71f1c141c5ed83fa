#!/usr/bin/env bash
# The version that --version prints: the build's header is written by
# tools/version.cmake at every build, with the commit of the checkout the
# build is made from (and -dirty when a tracked file differs from it), or
# the version alone outside a checkout; the header is rewritten only when
# its text changes. Checked on checkouts made here, and on the build's own
# header against the program.
#
#   version.sh CMAKE VERSION_CMAKE VERSION BASIC HEADER
set -u
cmake=$1
script=$2
version=$3
basic=$4
header=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}
# text SOURCE: runs the script for SOURCE into out.h and prints the text.
text() {
  "$cmake" -DSOURCE="$1" -DVERSION="$version" -DOUT="$tmp/out.h" -P "$script" ||
    failed "version.cmake for $1: status $?"
  sed -n 's/^#define BASIC_VERSION_TEXT "\(.*\)"$/\1/p' out.h
}
# unchanged SOURCE: the script leaves out.h alone when its text stays.
unchanged() {
  touch -d @1000000000 out.h
  text "$1" >/dev/null
  [ "$(stat -c %Y out.h)" = 1000000000 ] || failed "$1: the header was written again, the same"
}

# The program prints the build's header.
built=$(sed -n 's/^#define BASIC_VERSION_TEXT "\(.*\)"$/\1/p' "$header")
[ "$("$basic" --version)" = "basic $built" ] ||
  failed "basic --version printed '$("$basic" --version)', the build's header says '$built'"

# Outside a checkout: the version alone.
mkdir plain
[ "$(text "$tmp/plain")" = "$version" ] || failed "outside a checkout: '$(text "$tmp/plain")'"
unchanged "$tmp/plain"

if ! command -v git >/dev/null; then
  echo "no git: the checkouts skipped"
  exit "$fail"
fi
g() { git -C "$tmp/repo" -c user.name=test -c user.email=test@example.com -c commit.gpgsign=false "$@"; }
mkdir repo
g init -q
printf 'one\n' >repo/file.txt
g add file.txt
g commit -q -m one
commit=$(g rev-parse HEAD | cut -c 1-7)
[ "$(text "$tmp/repo")" = "$version ($commit)" ] || failed "a clean checkout: '$(text "$tmp/repo")'"
unchanged "$tmp/repo"
# A file git does not track changes nothing; a tracked one that differs,
# staged or not, makes it dirty; a new commit is named at once.
printf 'new\n' >repo/untracked.txt
[ "$(text "$tmp/repo")" = "$version ($commit)" ] || failed "an untracked file: '$(text "$tmp/repo")'"
printf 'two\n' >repo/file.txt
[ "$(text "$tmp/repo")" = "$version ($commit-dirty)" ] || failed "a changed file: '$(text "$tmp/repo")'"
unchanged "$tmp/repo"
g add file.txt
[ "$(text "$tmp/repo")" = "$version ($commit-dirty)" ] || failed "a staged change: '$(text "$tmp/repo")'"
g commit -q -m two
second=$(g rev-parse HEAD | cut -c 1-7)
[ "$(text "$tmp/repo")" = "$version ($second)" ] || failed "after a commit: '$(text "$tmp/repo")'"
[ "$second" != "$commit" ] || failed "two commits with one name"
# A folder inside a checkout is no checkout of its own.
mkdir repo/inner
[ "$(text "$tmp/repo/inner")" = "$version" ] || failed "a folder in a checkout: '$(text "$tmp/repo/inner")'"
exit "$fail"
