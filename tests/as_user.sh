# For the tests of files that can't be written, which permissions decide
# for everyone but root: sets the array `as_user` to the command words that
# run a command as a user whom permissions bind. Nothing for a user who is
# not root; for root, nobody through setpriv; (none) when root has no
# setpriv, so that the caller skips those cases. Sourced.
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  "${as_user[@]}" true 2>/dev/null || as_user=(none)
fi
