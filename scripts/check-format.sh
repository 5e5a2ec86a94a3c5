#!/usr/bin/env bash
# Checks that the product's C++ code (every .cpp and .h below the folders named here) is
# formatted as .clang-format says, by the formatter that file was made for: clang-format 14
# (another version breaks some lines otherwise, so the check runs on none). Lists each file
# that is not formatted and fails (exit 1); passes when every file is.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    format those files in place
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *)
    echo "usage: $0 [--fix]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh format
format=clang-format-14
version=$("$format" --version)
if [[ "$version" != *" version 14."* ]]; then
  echo "check-format: the check needs clang-format 14, and $format is: $version" >&2
  exit 2
fi
# A configuration the formatter cannot read would make every file look unformatted.
"$format" --style=file --dump-config >/dev/null

# The product: the core, both front ends, their tests, benchmarks and fuzz targets. Not
# build/, the scripts, cmake/ or forms/, which hold no C++.
folders=(app base bench cli demo edt fuzz mod pages po qtpicture say slf sti tables tests)
mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)

unformatted=()
for file in "${files[@]}"; do
  if ! "$format" --style=file "$file" | cmp -s - "$file"; then
    unformatted+=("$file")
  fi
done
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "check-format: ${#files[@]} files, all formatted"
  exit 0
fi
if [ "$fix" = 1 ]; then
  "$format" --style=file -i "${unformatted[@]}"
  printf 'formatted: %s\n' "${unformatted[@]}"
  exit 0
fi
printf 'not formatted: %s\n' "${unformatted[@]}" >&2
echo "check-format: ${#unformatted[@]} of ${#files[@]} files not formatted (scripts/check-format.sh --fix formats them)" >&2
exit 1
