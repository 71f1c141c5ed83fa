#!/usr/bin/env bash
# What `cmake --install` puts where: the programs in bin, the manual pages
# in share/man/man1, the README and the examples in share/doc/basic, the
# editors' files in share/basic/editors, the shell completions where
# bash-completion and zsh find them.
#
#   install_tree.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
if ! cmake --install "$build" --prefix "$tmp" >"$tmp.log" 2>&1; then
  cat "$tmp.log"
  rm -f "$tmp.log"
  exit 1
fi
rm -f "$tmp.log"
want=(bin/basic share/man/man1/basic.1 share/doc/basic/README.md
      share/doc/basic/examples/hello.bas
      share/bash-completion/completions/basic share/zsh/site-functions/_basic)
if [ -x "$build/basic-draw" ]; then
  want+=(bin/basic-draw share/man/man1/basic-draw.1
         share/bash-completion/completions/basic-draw share/zsh/site-functions/_basic-draw)
fi
if [ -x "$build/basic-lsp" ]; then
  want+=(bin/basic-lsp share/man/man1/basic-lsp.1)
fi
for f in "${want[@]}"; do
  [ -e "$tmp/$f" ] || { echo "FAIL: cmake --install put no $f"; fail=1; }
done
# The editors' folder is the source's editors/ but for the completions,
# which go where the shells look, and the extension with the language
# server's client, which is installed from its package.
editors=$(cd "$src/editors" && find . \( -path ./completion -o -path ./vscode \) -prune -o -type f -printf '%P\n' | sort)
installed=$(cd "$tmp/share/basic/editors" 2>/dev/null && find . -type f -printf '%P\n' | sort)
if [ "$editors" != "$installed" ]; then
  echo "FAIL: share/basic/editors differs from editors/ (- source, + installed):"
  diff <(echo "$editors") <(echo "$installed") | grep '^[<>]' | sed 's/^</-/; s/^>/+/'
  fail=1
fi
for f in $installed; do
  cmp -s "$src/editors/$f" "$tmp/share/basic/editors/$f" || { echo "FAIL: share/basic/editors/$f differs"; fail=1; }
done
for f in "$tmp"/share/bash-completion/completions/*; do
  cmp -s "$src/editors/completion/basic.bash" "$f" || { echo "FAIL: $f is not editors/completion/basic.bash"; fail=1; }
done
for f in "$src"/examples/*; do
  if ! cmp -s "$f" "$tmp/share/doc/basic/examples/$(basename "$f")"; then
    echo "FAIL: share/doc/basic/examples lacks $(basename "$f")"
    fail=1
  fi
done
# The installed manual is found by man.
if command -v man >/dev/null; then
  MANPATH=$tmp/share/man man -w basic >/dev/null 2>&1 || { echo "FAIL: man -w basic finds no page"; fail=1; }
fi
exit $fail
