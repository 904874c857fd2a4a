#!/usr/bin/env bash
# formconv as a command: conversions through files and pipes, the options and their refusals,
# the places in error messages, write errors, terminals, links and the link graph.
# Arguments: the formconv executable, this folder, the demo form.
set -u
conv=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$2
demo=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# expect STATUS STDERR-LINE COMMAND...: runs the command, which must exit with STATUS and
# write exactly STDERR-LINE (or nothing, for "") on standard error.
expect() {
  local status=$1 message=$2
  shift 2
  "$@" >"$tmp/out" 2>"$tmp/err"
  local got=$?
  [ "$got" = "$status" ] || fail "$*: exit $got, not $status"
  if [ -n "$message" ]; then
    [ "$(head -n 1 "$tmp/err")" = "$message" ] || fail "$*: message '$(head -n 1 "$tmp/err")'"
  else
    [ ! -s "$tmp/err" ] || fail "$*: unexpected message '$(cat "$tmp/err")'"
  fi
}

# On a terminal: runs the command on a pseudo-terminal; its output is in $tmp/tty.
on_tty() {
  script -qec "$*" /dev/null >"$tmp/tty" 2>&1
}

# ---- Conversions --------------------------------------------------------------------------

"$conv" "$dir/Sample.dfm" "$tmp/sample.bin" || fail "text to binary"
[ "$(head -c 4 "$tmp/sample.bin")" = TPF0 ] || fail "binary has no signature"
"$conv" "$tmp/sample.bin" "$tmp/sample.txt" || fail "binary to text"
cmp -s "$dir/Sample.dfm" "$tmp/sample.txt" || fail "text does not come back the same"
"$conv" -b <"$dir/Sample.dfm" | "$conv" -t - >"$tmp/piped.txt" || fail "piped conversion"
cmp -s "$dir/Sample.dfm" "$tmp/piped.txt" || fail "piped text does not come back the same"
"$conv" --to-binary "$dir/Sample.dfm" "$tmp/long.bin" && cmp -s "$tmp/sample.bin" "$tmp/long.bin" ||
  fail "--to-binary"
# "--" ends the options: a file whose name starts with a dash.
cp "$dir/Sample.dfm" "$tmp/-x.dfm"
(cd "$tmp" && "$conv" -- -x.dfm -y.bin) && cmp -s "$tmp/sample.bin" "$tmp/-y.bin" || fail "--"

# ---- Help, version, usage -----------------------------------------------------------------

expect 0 "" "$conv" --help
for opt in "-t, --to-text" "-b, --to-binary" "-c, --cpp=NAME" "-l, --links" "-g, --graph" \
  "-f, --force" "-h, --help" "-V, --version" "--" "FILE:LINE:COLUMN" "Exit status"; do
  grep -qF -- "$opt" "$tmp/out" || fail "--help does not explain $opt"
done
expect 0 "" "$conv" -h
expect 0 "" "$conv" --version
grep -qE '^formconv \(Plexa\) [0-9]+\.[0-9]+' "$tmp/out" || fail "--version: $(cat "$tmp/out")"
expect 2 "formconv: unknown option -x" "$conv" -x
expect 2 "formconv: unknown option --bogus" "$conv" --bogus
expect 2 "formconv: option -c needs an argument" "$conv" -c
expect 2 "formconv: -c needs the name of the C++ array, not '1x'" "$conv" -c 1x
# An abbreviation of several long options names them; an argument to an option without one is
# refused as such.
expect 2 "formconv: option --to is ambiguous: it could be --to-text or --to-binary" "$conv" --to
expect 2 "formconv: option --t is ambiguous: it could be --to-text or --to-binary" \
  "$conv" "$dir/Sample.dfm" --t
expect 2 "formconv: option --to-text takes no argument" "$conv" --to-text=yes
expect 2 "formconv: option --to-text takes no argument" "$conv" --to-t=yes
expect 2 "formconv: unknown option -x" "$conv" --links -xt
expect 2 "formconv: unknown option --tox" "$conv" --tox
expect 0 "" "$conv" --vers
expect 2 "formconv: at most two files, INPUT and OUTPUT, are given" "$conv" a b c
expect 2 "formconv: -t and -b cannot be combined" "$conv" -t -b
expect 2 "formconv: -l and -g cannot be combined" "$conv" -l -g
grep -q "^Try 'formconv --help'" "$tmp/err" || fail "usage errors do not point to --help"

# ---- -c for every input kind --------------------------------------------------------------

"$conv" -b -c FormBytes "$dir/Sample.dfm" "$tmp/form.cpp" || fail "C++ source from text"
grep -q "^const std::uint8_t FormBytes\[\] = {$" "$tmp/form.cpp" || fail "C++ source lacks the array"
grep -q "^    0x54, 0x50, 0x46, 0x30," "$tmp/form.cpp" || fail "C++ source lacks the signature"
${CXX:-c++} -std=c++17 -c -o "$tmp/form.o" "$tmp/form.cpp" || fail "C++ source does not compile"
# From binary input (the direction given or not): the same bytes.
"$conv" -c FormBytes "$tmp/sample.bin" "$tmp/from-bin.cpp" || fail "C++ source from binary"
diff <(tail -n +2 "$tmp/form.cpp") <(tail -n +2 "$tmp/from-bin.cpp") >/dev/null ||
  fail "C++ source from binary differs from the one from text"
"$conv" -c FormBytes <"$dir/Sample.dfm" >"$tmp/piped.cpp" &&
  diff <(tail -n +2 "$tmp/form.cpp") <(tail -n +2 "$tmp/piped.cpp") >/dev/null ||
  fail "C++ source from text on standard input"
# Names that the generated source cannot use for its array are refused.
while IFS='|' read -r name why; do
  expect 2 "formconv: -c cannot use '$name' as the name of the array: $why" \
    "$conv" -c "$name" "$dir/Sample.dfm" "$tmp/refused.cpp"
  [ ! -e "$tmp/refused.cpp" ] || fail "-c $name wrote an output file"
done <<'NAMES'
int|it is a C++ keyword
class|it is a C++ keyword
and|it is a C++ keyword
co_await|it is a C++ keyword
main|a variable at global scope may not be called main
std|the generated source uses the namespace std
_form|names that begin with an underscore are reserved at global scope
_Form|names that begin with an underscore are reserved at global scope
Form__Bytes|names that hold two underscores in a row are reserved
Form_|its length would be Form__Size, and names that hold two underscores in a row are reserved
uint8_t|the headers that the generated source includes (<cstddef>, <cstdint>) define it
size_t|the headers that the generated source includes (<cstddef>, <cstdint>) define it
NULL|the headers that the generated source includes (<cstddef>, <cstdint>) define it
INT8_MAX|the headers that the generated source includes (<cstddef>, <cstdint>) define it
linux|compilers predefine it as a macro
NAMES
# Every name that the compiler's headers or its predefined macros use: formconv refuses it, or
# the source it writes compiles. (Reserved names, refused as such above, are left out.)
printf '#include <cstddef>\n#include <cstdint>\n' >"$tmp/headers.cpp"
{
  for std in c++20 gnu++20; do
    ${CXX:-c++} -std=$std -E -P "$tmp/headers.cpp" | grep -oE '[A-Za-z_][A-Za-z0-9_]*'
    ${CXX:-c++} -std=$std -dM -E "$tmp/headers.cpp" | awk '{ sub(/\(.*/, "", $2); print $2 }'
  done
  echo main std Form1Bytes Int Class stdx x_y
} | grep -v -e '^_' -e '__' | sort -u >"$tmp/names"
"$conv" -c FormconvArrayName "$dir/Sample.dfm" "$tmp/template.cpp" || fail "-c FormconvArrayName"
cp "$tmp/template.cpp" "$tmp/all.cpp"
accepted=0
while read -r name; do
  if "$conv" -c "$name" "$dir/Sample.dfm" "$tmp/one.cpp" 2>/dev/null; then
    sed -n "/^extern/,\$ { s/FormconvArrayName/$name/g; p; }" "$tmp/template.cpp" >>"$tmp/all.cpp"
    accepted=$((accepted + 1))
  fi
done <"$tmp/names"
[ "$accepted" -gt 5 ] || fail "-c accepted only $accepted names"
${CXX:-c++} -std=c++20 -c -o "$tmp/all.o" "$tmp/all.cpp" 2>"$tmp/all.err" ||
  fail "-c accepted names whose source does not compile: $(grep -o "error: .*" "$tmp/all.err" | head -5)"
${CXX:-c++} -std=gnu++20 -c -o "$tmp/all.o" "$tmp/all.cpp" 2>"$tmp/all.err" ||
  fail "-c accepted names whose source does not compile in GNU mode: $(grep -o "error: .*" "$tmp/all.err" | head -5)"
expect 2 "formconv: -c writes the binary description as C++; it cannot be combined with -t" \
  "$conv" -t -c FormBytes "$tmp/sample.bin"
expect 2 "formconv: -c writes the binary description as C++; it cannot be combined with -l" \
  "$conv" -c FormBytes -l "$dir/Sample.dfm"
expect 2 "formconv: -c writes the binary description as C++; it cannot be combined with -g" \
  "$conv" -g -c FormBytes "$dir/Sample.dfm"
printf 'TPF0\001T\001A\001P\052' >"$tmp/bad.bin"
expect 1 "formconv: $tmp/bad.bin: Unknown value type \$2A (object A: T, property P, at byte 10)" \
  "$conv" -c FormBytes "$tmp/bad.bin" "$tmp/bad.cpp"
[ ! -e "$tmp/bad.cpp" ] || fail "-c on bad binary wrote an output file"
expect 1 "formconv: $tmp/sample.bin: already a binary form description (-b converts text)" \
  "$conv" -b "$tmp/sample.bin"
expect 1 "formconv: $dir/Sample.dfm: already a text form description (-t converts binary)" \
  "$conv" -t "$dir/Sample.dfm"
expect 1 "formconv: <stdin>: already a text form description (-t converts binary)" \
  "$conv" -t <"$dir/Sample.dfm"
# Input that is neither: -t tells what a binary description lacks.
expect 1 "formconv: $tmp/form.cpp: Not a form description: the signature TPF0 is missing (at byte 0)" \
  "$conv" -t "$tmp/form.cpp"

# ---- Errors and their places --------------------------------------------------------------

printf 'object A: T\n  P 5\nend\n' >"$tmp/bad.dfm"
expect 1 "<stdin>:2:5: '=' expected" "$conv" <"$tmp/bad.dfm"
[ ! -s "$tmp/out" ] || fail "bad text gave output"
expect 1 "$tmp/bad.dfm:2:5: '=' expected" "$conv" "$tmp/bad.dfm" "$tmp/bad-out.bin"
[ ! -e "$tmp/bad-out.bin" ] || fail "bad text wrote an output file"
expect 1 "$tmp/bad.dfm:2:5: '=' expected" "$conv" -l "$tmp/bad.dfm"
expect 1 "formconv: $tmp/bad.bin: Unknown value type \$2A (object A: T, property P, at byte 10)" \
  "$conv" "$tmp/bad.bin" "$tmp/bad.txt"
[ ! -e "$tmp/bad.txt" ] || fail "bad binary wrote an output file"
expect 1 "formconv: $tmp/missing.dfm: cannot open: No such file or directory" \
  "$conv" "$tmp/missing.dfm"
expect 1 "formconv: $tmp: cannot read: Is a directory" "$conv" "$tmp"

# Write errors name the output and the reason.
expect 1 "formconv: /dev/full: cannot write: No space left on device" \
  "$conv" "$dir/Sample.dfm" /dev/full
expect 1 "formconv: $tmp: cannot open for writing: Is a directory" "$conv" "$dir/Sample.dfm" "$tmp"
"$conv" "$dir/Sample.dfm" >/dev/full 2>"$tmp/err"
[ $? = 1 ] && [ "$(cat "$tmp/err")" = "formconv: standard output: cannot write: No space left on device" ] ||
  fail "write error on standard output: $(cat "$tmp/err")"

# ---- Terminals ----------------------------------------------------------------------------

if command -v script >/dev/null; then
  on_tty "'$conv' '$dir/Sample.dfm'"
  [ $? = 2 ] || fail "binary onto a terminal does not exit with 2"
  grep -q "binary output is not written onto a terminal" "$tmp/tty" || fail "terminal message"
  grep -q TPF0 "$tmp/tty" && fail "binary was written onto a terminal"
  on_tty "'$conv' --force '$dir/Sample.dfm'" && grep -q TPF0 "$tmp/tty" || fail "--force"
  on_tty "'$conv' '$tmp/sample.bin'" && grep -q "^object" "$tmp/tty" || fail "text onto a terminal"
  on_tty "'$conv' '$dir/Sample.dfm' '$tmp/tty.bin'" && cmp -s "$tmp/sample.bin" "$tmp/tty.bin" ||
    fail "binary into a file from a terminal"
else
  fail "script (util-linux) is missing: terminals are not tested"
fi

# ---- Links and the link graph -------------------------------------------------------------

expect 0 "" "$conv" --links "$demo"
grep -qx "    STestClockComponent1: TSTestClockComponent" "$tmp/out" || fail "--links: components"
[ "$(grep -c "^  STestClockComponent1.Output -> " "$tmp/out")" = 4 ] || fail "--links: links"
# Names that link nothing: each is reported, once per stored name, and its entries in the listing
# are tagged. Each row: the sed edit of the demo form | the first report | the listing's tag.
while IFS='|' read -r edit message tag; do
  sed "$edit" "$demo" >"$tmp/edited.dfm"
  expect 1 "$tmp/edited.dfm:$message" "$conv" -l "$tmp/edited.dfm"
  [ "$(wc -l <"$tmp/err")" = 2 ] || fail "--links after $edit: $(cat "$tmp/err")"
  [ "$(grep -c -F "  [$tag]" "$tmp/out")" = 2 ] || fail "--links after $edit: the listing's tags"
  grep -F -e " -> " "$tmp/out" | grep -v -F "  [$tag]" | grep -q -F "[" &&
    fail "--links after $edit: other entries are tagged"
done <<'EDITS'
s/= STestClockComponent1.Output$/= STestClockComponen1.Output/|22:23: STestLabelComponent1.Input names STestClockComponen1.Output, but the form has no component STestClockComponen1|no such component
s/= STestClockComponent1.Output$/= STestClockComponent1/|22:23: STestLabelComponent1.Input names STestClockComponent1, but STestClockComponent1 names a component, not a pin: write Component.Pin|no pin part
s/= STestClockComponent1.Output$/= Form1.STestClockComponent1.Output/|22:23: STestLabelComponent1.Input names Form1.STestClockComponent1.Output, but Form1 is the form itself: its own links name its pins without the form's name (STestClockComponent1.Output), and a name with it is looked up only among the pins of other roots|the form's own name in front
s/= STestClockComponent1.Output$/= STestClockComponent1.Outptu/|22:23: STestLabelComponent1.Input names STestClockComponent1.Outptu, but TSTestClockComponent publishes no pin Outptu|no such pin
s/^      STestLabelComponent1.Input$/      STestLabelComponent1.Caption/;s/^      STestProgressComponent1.Input)$/      STestProgressComponent1.Caption)/|37:7: STestClockComponent1.Output names STestLabelComponent1.Caption, but TSTestLabelComponent publishes no pin Caption|no such pin
s/= STestClockComponent1.Output$/= STestLabelComponent1.Input/|22:23: STestLabelComponent1.Input names STestLabelComponent1.Input, but Input of TSTestLabelComponent is not a source pin|not a source pin
EDITS
sed 's/= STestClockComponent1.Output$/= STestClockComponen1.Output/' "$demo" >"$tmp/misspelt.dfm"
# Binary input: the same listing, places by byte offset.
"$conv" "$tmp/misspelt.dfm" "$tmp/misspelt.bin"
"$conv" -l "$tmp/misspelt.bin" >/dev/null 2>"$tmp/err"
[ $? = 1 ] && grep -q "^formconv: $tmp/misspelt.bin: STestLabelComponent1.Input names .*(at byte [0-9]*)$" "$tmp/err" ||
  fail "--links on binary: $(cat "$tmp/err")"
expect 0 "" "$conv" --graph "$demo"
grep -q '^  "STestClockComponent1.Output" -> "STestLabelComponent1.Input" \[label="IIntegerStream"\];$' \
  "$tmp/out" || fail "--graph: the clock's link to the label"
if command -v dot >/dev/null; then
  dot -Tsvg "$tmp/out" -o "$tmp/graph.svg" || fail "--graph output does not render"
fi

if [ $failed = 0 ]; then echo "formconv: all checks passed"; fi
exit $failed
