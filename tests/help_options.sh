# The options that a program's --help lists, for the tests that hold the
# manual pages and the completions against it. Sourced.
#
#   help_options PROGRAM
#
# prints one line per option, sorted: "--name", or "--name VALUE" for one
# that --help shows with its value after it: a word that begins with a
# capital (--slices N, --size WxH) or the words it may be (--format
# png|gif). "--" alone is no option.
help_options() {
  "$1" --help | grep -o -E -- '--[a-z][a-z-]*( [A-Z][A-Za-z]*| [a-z0-9]+(\|[a-z0-9]+)+)?' |
    awk '{ seen[$1] = 1; if (NF > 1) value[$1] = $2 }
         END { for (n in seen) print n (n in value ? " " value[n] : "") }' | LC_ALL=C sort
}
