#!/usr/bin/env bash
# The editors' files, tested from the native build's CTest. Each step exits
# 77 (CTest's "skipped") when a tool it needs is missing;
# BASIC_EDITORS_REQUIRED (set by CI) turns a skip into a failure.
#
#   run.sh grammar SOURCE SCAN_WORDS   tests/editors/grammar.mjs: the TextMate
#                                      grammar under vscode-textmate, against
#                                      the scanner
#   run.sh sublime SOURCE              the grammar for Sublime Text is made
#                                      from the one for VS Code
#   run.sh vim SOURCE BASIC            tests/editors/vim_test.vim in vim -es
#   run.sh neovim SOURCE BASIC_LSP     tests/editors/nvim_lsp.lua: basic-lsp in
#                                      Neovim's client, headless
#   run.sh vscode SOURCE               editors/vscode packed with vsce, and
#                                      tests/editors/vscode_vsix.py on it
#   run.sh bash|zsh SOURCE BASIC BASIC_DRAW
#                                      tests/editors/completion.sh: the shell's
#                                      completion of both programs
set -u
here=$(cd "$(dirname "$0")" && pwd)
step=$1 source=$2
shift 2

skip() {
  echo "SKIPPED: $*"
  [ -z "${BASIC_EDITORS_REQUIRED:-}" ] || exit 1
  exit 77
}

# The lines that a script run in EDITOR (vim, nvim) wrote to $tmp/result,
# and whether the last counts no failure; the editor's own output from
# $tmp/EDITOR.log when it ended before its last check, with STATUS.
result() {
  if [ ! -f "$tmp/result" ]; then
    echo "FAIL $1 ended with status $2 before its last check:"
    cat "$tmp/$1.log"
    exit 1
  fi
  cat "$tmp/result"
  tail -n 1 "$tmp/result" | grep -q ' 0 failed$'
}

case $step in
  grammar)
    command -v node >/dev/null || skip "node is not installed"
    [ -d "$source/node_modules/vscode-textmate" ] && [ -d "$source/node_modules/vscode-oniguruma" ] ||
      skip "the grammar test's node packages are not installed (npm ci)"
    exec node "$here/grammar.mjs" "$source/editors/basic.tmLanguage.json" "$1" "$source/src/compiler/re2c.h" \
      "$source/examples" "$source/tests/programs"
    ;;
  sublime)
    command -v python3 >/dev/null || skip "python3 is not installed"
    python3 "$source/tools/tmlanguage_plist.py" --check "$source/editors/basic.tmLanguage.json" \
      "$source/editors/basic.tmLanguage" || exit 1
    echo "sublime: 1 passed, 0 failed"
    ;;
  vim)
    command -v vim >/dev/null || skip "vim is not installed (apt-get install vim)"
    features=$(vim --version)
    for f in +eval +syntax +quickfix +autocmd; do
      grep -q -- "$f" <<<"$features" || skip "this vim has no $f (apt-get install vim)"
    done
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    PATH=$(cd "$(dirname "$1")" && pwd):$PATH BASIC_EXAMPLES=$source/examples BASIC_TMP=$tmp \
      vim -es -N -u NONE -i NONE --cmd "set rtp^=$source/editors/vim" -S "$here/vim_test.vim" \
      </dev/null >"$tmp/vim.log" 2>&1
    result vim $?
    ;;
  neovim)
    command -v nvim >/dev/null || skip "neovim is not installed (apt-get install neovim)"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    PATH=$(cd "$(dirname "$1")" && pwd):$PATH BASIC_TMP=$tmp XDG_STATE_HOME=$tmp XDG_CACHE_HOME=$tmp \
      timeout 300 nvim --headless -u NONE -i NONE -c "luafile $here/nvim_lsp.lua" </dev/null >"$tmp/nvim.log" 2>&1
    result nvim $?
    ;;
  vscode)
    command -v node >/dev/null || skip "node is not installed"
    command -v python3 >/dev/null || skip "python3 is not installed"
    ext=$source/editors/vscode
    [ -x "$ext/node_modules/.bin/vsce" ] && [ -d "$ext/node_modules/vscode-languageclient" ] ||
      skip "the extension's node packages are not installed (cd editors/vscode && npm ci)"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    if ! (cd "$ext" && node_modules/.bin/vsce package --skip-license --allow-missing-repository \
            --out "$tmp/basic-lsp.vsix") </dev/null >"$tmp/vsce.log" 2>&1; then
      echo "FAIL vsce could not pack the extension:"
      cat "$tmp/vsce.log"
      exit 1
    fi
    python3 "$here/vscode_vsix.py" "$tmp/basic-lsp.vsix" "$source/editors"
    ;;
  bash | zsh)
    command -v "$step" >/dev/null || skip "$step is not installed (apt-get install $step)"
    exec bash "$here/completion.sh" "$step" "$source/editors/completion" "$1" "$2"
    ;;
  *)
    echo "run.sh: unknown step $step" >&2
    exit 2
    ;;
esac
