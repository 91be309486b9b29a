#!/bin/sh
# Compiler launcher of the unity build's "alone" objects (cmake/test_build.cmake):
# compiles one file on its own for its errors and warnings only, then leaves an
# empty object behind so that the build knows the file is done and checks it
# again only when it or a header it includes changes.
object=""
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then
    object="$argument"
  fi
  previous="$argument"
done
# The target's precompiled header is made for real: the files use it.
case "$object" in
  *.gch) exec "$@" ;;
esac
"$@" -fsyntax-only || exit
if [ -n "$object" ]; then
  : >"$object"
fi
