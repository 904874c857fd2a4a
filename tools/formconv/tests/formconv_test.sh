#!/usr/bin/env bash
# formconv on files and on standard input and output, on bad input and bad usage.
# Arguments: the formconv executable, this folder.
set -u
conv=$1
dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# Text to binary to text, through files, the direction found from the input.
"$conv" "$dir/Sample.dfm" "$tmp/sample.bin" || fail "text to binary"
[ "$(head -c 4 "$tmp/sample.bin")" = TPF0 ] || fail "binary has no signature"
"$conv" "$tmp/sample.bin" "$tmp/sample.txt" || fail "binary to text"
cmp -s "$dir/Sample.dfm" "$tmp/sample.txt" || fail "text does not come back the same"

# The same through standard input and output, the direction given.
"$conv" -b <"$dir/Sample.dfm" | "$conv" -t - >"$tmp/piped.txt" || fail "piped conversion"
cmp -s "$dir/Sample.dfm" "$tmp/piped.txt" || fail "piped text does not come back the same"

# Bad text: exit 1, one line naming line and column, no output.
printf 'object A: T\n  P 5\nend\n' | "$conv" >"$tmp/out" 2>"$tmp/err"
[ $? = 1 ] || fail "bad text does not exit with 1"
[ "$(cat "$tmp/err")" = "formconv: standard input: Line 2, column 5: '=' expected" ] ||
  fail "bad text message: $(cat "$tmp/err")"
[ ! -s "$tmp/out" ] || fail "bad text gave output"

# Bad binary: exit 1, one line naming the byte offset, no output file.
printf 'TPF0\001T\001A\001P\052' >"$tmp/bad.bin"
"$conv" "$tmp/bad.bin" "$tmp/bad.txt" 2>"$tmp/err"
[ $? = 1 ] || fail "bad binary does not exit with 1"
[ "$(wc -l <"$tmp/err")" = 1 ] || fail "bad binary message is not one line"
grep -q "bad.bin: Unknown value type \$2A (object A: T, property P, at byte 10)" "$tmp/err" ||
  fail "bad binary message: $(cat "$tmp/err")"
[ ! -e "$tmp/bad.txt" ] || fail "bad binary wrote an output file"

# A file that is not there; bad usage.
"$conv" "$tmp/missing.dfm" 2>"$tmp/err"
[ $? = 1 ] && grep -q "missing.dfm: cannot open" "$tmp/err" || fail "missing file"
"$conv" -x 2>/dev/null
[ $? = 2 ] || fail "unknown option does not exit with 2"
"$conv" -c 1x 2>/dev/null
[ $? = 2 ] || fail "-c without a name does not exit with 2"
"$conv" a b c 2>/dev/null
[ $? = 2 ] || fail "three files do not exit with 2"

# A C++ source that defines the bytes, and compiles.
"$conv" -b -c FormBytes "$dir/Sample.dfm" "$tmp/form.cpp" || fail "C++ source"
grep -q "^const std::uint8_t FormBytes\[\] = {$" "$tmp/form.cpp" || fail "C++ source lacks the array"
grep -q "^    0x54, 0x50, 0x46, 0x30," "$tmp/form.cpp" || fail "C++ source lacks the signature"
${CXX:-c++} -std=c++17 -c -o "$tmp/form.o" "$tmp/form.cpp" || fail "C++ source does not compile"

if [ $failed = 0 ]; then echo "formconv: all checks passed"; fi
exit $failed
