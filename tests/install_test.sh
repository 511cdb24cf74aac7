#!/usr/bin/env bash
# Installs the build as an operator would and tries what was installed:
#
#   install_test.sh package BUILD SOURCE VERSION SANITIZE CMAKE CPACK
#       builds the Debian package with CPack into a temporary directory, checks
#       its control fields and owners, unpacks it with dpkg-deb -x;
#   install_test.sh cmake BUILD SOURCE VERSION SANITIZE CMAKE CPACK
#       cmake --install BUILD --prefix into a temporary directory;
#
# then, on what was installed: every program of the build (BUILD/programs.txt)
# with its man page and completion link, the README, the examples, Debian's
# copyright and changelog, popr-update's systemd units as the source has them
# (and in the package no maintainer script, which could enable them), and
# nothing uncompressed under share/man; every man page renders with
# MANWIDTH=80 man --warnings -l without a warning; the
# installed popr compiles the installed example tables into the same bytes and
# console text as the build's popr; the installed companions answer --version
# and --help, and popr-dump, popr-check and popr-tzdb do their job on them.
# Exit status 77 (a skip for CTest) when a tool it needs is missing.
set -uo pipefail

mode=$1 build=$2 source=$3 version=$4 sanitize=$5 cmake=$6 cpack=$7
skip() { echo "skipped: $*"; exit 77; }
failures=0 checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { checks=$((checks + 1)); }

command -v man >/dev/null || skip "man is not installed (Debian package man-db)"
if [[ $mode == package ]]; then
  command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed (Debian package dpkg)"
  # CPack needs both for Depends: computed from the programs' libraries.
  command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps is not installed (Debian package dpkg-dev)"
  command -v file >/dev/null || skip "file is not installed (Debian package file)"
  [[ $sanitize == 1 ]] && skip "a sanitizer build is not packaged; the plain build runs this test"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mapfile -t programs < "$build/programs.txt"

# --- Install -----------------------------------------------------------------
if [[ $mode == package ]]; then
  if ! "$cpack" -G DEB -B "$tmp/cpack" --config "$build/CPackConfig.cmake" > "$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
  fi
  arch=$(dpkg --print-architecture)
  deb=$tmp/cpack/popr_${version}_${arch}.deb
  if [[ ! -f $deb ]]; then
    ls "$tmp/cpack"
    echo "FAIL: no popr_${version}_${arch}.deb"
    exit 1
  fi
  echo "package: $(basename "$deb")"
  dpkg-deb -I "$deb"

  field() { dpkg-deb -f "$deb" "$1"; }
  check; [[ $(field Package) == popr ]] || fail "Package: $(field Package)"
  check; [[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
  check; [[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture), not $arch"
  check; [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: '$(field Maintainer)' is not 'Name <address>'"
  check; [[ $(field Section) == utils && $(field Priority) == optional ]] || fail "Section/Priority: $(field Section)/$(field Priority)"
  description=$(field Description)
  check; [[ $(head -1 <<< "$description") =~ ^[a-z].{10,79}$ ]] || fail "Description: no one-line summary: $(head -1 <<< "$description")"
  check; [[ $(wc -l <<< "$description") -ge 3 ]] || fail "Description: no long description"
  depends=$(field Depends)
  # depends_on NAME: the Depends entry of package NAME, such as "libc6 (>= 2.34)".
  depends_on() {
    local entry
    local -a entries
    IFS=',' read -ra entries <<< "$depends"
    for entry in "${entries[@]}"; do
      entry=${entry# }
      [[ ${entry%% *} == "$1" ]] && echo "$entry" && return 0
    done
    return 1
  }
  for library in libc6 libstdc++6; do
    check; [[ $(depends_on $library) == "$library (>= "*")" ]] || fail "Depends: no versioned $library: $depends"
  done

  dpkg-deb -c "$deb" > "$tmp/contents"
  check
  if awk '$2 != "root/root" { bad = 1; print "  " $0 } END { exit !bad }' "$tmp/contents"; then
    fail "files not owned by root/root in the package (above)"
  fi
  dpkg-deb -x "$deb" "$tmp/root"
  prefix=$tmp/root/usr
  check; [[ $(ls -A "$tmp/root") == usr ]] || fail "the package puts files outside /usr: $(ls -A "$tmp/root")"
  # No maintainer script: nothing enables or starts a unit as the package goes in.
  check; [[ -z $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v -x -e './' -e './control' -e './md5sums') ]] ||
    fail "the package has maintainer scripts: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | paste -sd ' ')"

  # Each shared library a program needs is in a package that Depends names.
  for program in "${programs[@]}"; do
    while read -r library arrow path rest; do
      [[ $arrow == "=>" && $path == /* ]] || continue
      owner=
      for candidate in "$path" "$(realpath "$path")" "/usr$path"; do
        owner=$(dpkg-query -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [[ -n $owner ]] && break
      done
      check
      if [[ -z $owner ]]; then
        fail "$program needs $library ($path), which no Debian package holds"
      elif ! depends_on "$owner" > /dev/null; then
        fail "$program needs $library from $owner, which Depends does not name: $depends"
      fi
    done < <(ldd "$prefix/bin/$program")
  done

  if command -v lintian >/dev/null; then
    check
    lintian --display-info --fail-on error "$deb" > "$tmp/lintian" 2>&1
    status=$?
    echo "lintian (errors fail the test; warnings and information are listed):"
    grep -v '^running with root privileges' "$tmp/lintian" | sed 's/^/  /'
    [[ -s $tmp/lintian ]] || echo "  nothing to report"
    [[ $status == 0 ]] || fail "lintian reports errors (above)"
  else
    echo "note: lintian is not installed; the package was not linted"
  fi
else
  if ! "$cmake" --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log" 2>&1; then
    cat "$tmp/install.log"
    echo "FAIL: cmake --install failed"
    exit 1
  fi
  prefix=$tmp/prefix
  # install_manifest.txt names what was installed, for an uninstall.
  check
  if ! diff <(sort "$build/install_manifest.txt") <(find "$prefix" ! -type d | sort); then
    fail "install_manifest.txt and the installed files differ (above: < manifest, > installed)"
  fi
fi

# --- The installed files -----------------------------------------------------
doc=$prefix/share/doc/popr
completions=$prefix/share/bash-completion/completions
expected=(share/doc/popr/README.md share/doc/popr/copyright share/doc/popr/changelog.gz)
for example in "$source"/examples/*; do
  expected+=("share/doc/popr/examples/$(basename "$example")")
done
for program in "${programs[@]}"; do
  expected+=("bin/$program" "share/man/man1/$program.1.gz" "share/bash-completion/completions/$program")
done
# popr-update's units, which the package installs and enables nowhere.
units=(popr-update.service popr-update.timer)
if [[ " ${programs[*]} " == *" popr-update "* ]]; then
  for unit in "${units[@]}"; do expected+=("lib/systemd/system/$unit"); done
fi
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) > "$tmp/installed"
printf '%s\n' "${expected[@]}" | sort > "$tmp/expected"
echo "installed:"
sed 's/^/  /' "$tmp/installed"
check
while read -r missing; do
  fail "missing from the install: $missing"
done < <(comm -23 "$tmp/expected" "$tmp/installed")
while read -r extra; do
  case $extra in
    bin/*) fail "a program that is no program target of the build: $extra" ;;
    share/man/*.gz) echo "note: also installed: $extra" ;;
    share/man/*) fail "an uncompressed man page: $extra" ;;
    *) echo "note: also installed: $extra" ;;
  esac
done < <(comm -13 "$tmp/expected" "$tmp/installed")

for program in "${programs[@]}"; do
  check; [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
done
check; cmp -s "$source/README.md" "$doc/README.md" || fail "README.md differs from the source"
for unit in "${units[@]}"; do
  [[ -f $prefix/lib/systemd/system/$unit ]] || continue
  check; cmp -s "$source/packaging/$unit" "$prefix/lib/systemd/system/$unit" || fail "$unit differs from the source"
done
for example in "$source"/examples/*; do
  check; cmp -s "$example" "$doc/examples/$(basename "$example")" || fail "examples/$(basename "$example") differs from the source"
done

# Debian's gzip: maximum compression, no file name and no time stamp (-9n).
for gz in "$prefix"/share/man/man*/*.gz "$doc/changelog.gz"; do
  [[ -f $gz ]] || continue
  header=$(od -An -tx1 -N10 "$gz" | tr -d ' \n')
  check; [[ ${header:0:6} == 1f8b08 && ${header:6:2} == 00 && ${header:8:8} == 00000000 ]] ||
    fail "${gz#"$prefix"/}: not gzip -n (header $header)"
done
check; zcat "$doc/changelog.gz" | head -1 | grep -q "^popr ($version) " || fail "changelog.gz: no entry for $version first"
# Debian's machine-readable copyright, naming the MIT licence of LICENSE.
check; head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: not in Debian's machine-readable form"
check; grep -qx 'License: Expat' "$doc/copyright" && grep -q '^MIT License$' "$source/LICENSE" ||
  fail "copyright: the files are not under the MIT (Expat) licence of LICENSE"

# Each man page renders for an 80-column terminal without a warning.
for page in "$prefix"/share/man/man*/*; do
  [[ -f $page ]] || continue
  check
  if ! MANWIDTH=80 man --warnings -l "$page" > "$tmp/page" 2> "$tmp/warnings" || [[ -s $tmp/warnings ]]; then
    fail "man --warnings -l ${page#"$prefix"/}:"
    cat "$tmp/warnings"
  elif ! [[ -s $tmp/page ]]; then
    fail "man -l ${page#"$prefix"/} rendered nothing"
  elif LC_ALL=C.UTF-8 grep -qE '.{81}' "$tmp/page"; then
    fail "${page#"$prefix"/}: lines wider than 80 columns:"
    LC_ALL=C.UTF-8 grep -E '.{81}' "$tmp/page"
  fi
  # SEE ALSO names every other program of the package.
  name=$(basename "$page" .1.gz)
  sed -n '/^SEE ALSO/,/^[A-Z]/p' "$tmp/page" > "$tmp/see_also"
  for program in "${programs[@]}"; do
    [[ $program == "$name" ]] && continue
    check; grep -q "$program(1)" "$tmp/see_also" || fail "${page#"$prefix"/}: SEE ALSO does not name $program(1)"
  done
  check; zcat "$page" | head -1 | grep -q "\"popr $version\"" || fail "${page#"$prefix"/}: not the page of popr $version"
done

# Each program's completion name loads the one completion file and registers
# a function for that program.
for program in "${programs[@]}"; do
  check
  link=$completions/$program
  if [[ $program != popr ]] && [[ $(readlink "$link") != popr ]]; then
    fail "completions/$program is not a link to popr"
  fi
  bash -c 'source "$1" && complete -p "$2"' _ "$link" "$program" > /dev/null 2>&1 ||
    fail "completions/$program registers no completion for $program"
done
check; cmp -s "$source/completion/popr" "$completions/popr" || fail "completions/popr differs from the source"

# --- The installed programs on the installed examples -------------------------
# Each set of runs in its own directory: popr writes into the current one.
run_popr() { # DIR POPR: both runs of make run, console text kept
  mkdir -p "$1"
  (cd "$1" &&
    "$2" 1 "$doc/examples/zones_tmz" "$doc/examples/summer" > console_1 &&
    "$2" 2 "$doc/examples/zones_tzn.txt" > console_2)
}
check
if ! run_popr "$tmp/installed_run" "$prefix/bin/popr"; then
  fail "the installed popr failed on the installed examples"
  cat "$tmp/installed_run"/console_* 2>/dev/null
elif ! run_popr "$tmp/build_run" "$build/popr/popr"; then
  fail "the build's popr failed on the installed examples"
else
  for file in console_1 console_2 popr_1.tmz popr_1.som popr_2.tzn; do
    check; [[ -s $tmp/installed_run/$file ]] || fail "the installed popr left no $file"
  done
  check; diff -r "$tmp/build_run" "$tmp/installed_run" || fail "the installed popr and the build's popr differ (above)"
  check; grep -q '^OK!' "$tmp/installed_run/console_1" || fail "no OK! from the installed popr"
fi
records=$tmp/installed_run

for program in "${programs[@]}"; do
  [[ $program == popr ]] && continue
  bin=$prefix/bin/$program
  check
  out=$("$bin" --version 2>&1)
  [[ $? == 0 && $out == "$program $version" ]] || fail "$program --version: '$out', not '$program $version'"
  check
  "$bin" --help > "$tmp/help" 2>&1 && [[ -s $tmp/help ]] || fail "$program --help: exit status or no synopsis"
done

in_programs() { printf '%s\n' "${programs[@]}" | grep -qx "$1"; }
if in_programs popr-dump; then
  dump=$prefix/bin/popr-dump
  check
  if ! "$dump" "$records/popr_1.tmz" "$records/popr_1.som" "$records/popr_2.tzn" > "$tmp/listing" 2>&1 || ! [[ -s $tmp/listing ]]; then
    fail "popr-dump could not list the records of the installed examples"
    cat "$tmp/listing"
  fi
  # The table it writes back compiles into the same bytes.
  check
  mkdir -p "$tmp/round"
  if (cd "$tmp/round" &&
    "$dump" --source "$records/popr_1.tmz" > zones.txt &&
    "$dump" --source "$records/popr_1.som" > summer.txt &&
    "$prefix/bin/popr" 3 zones.txt summer.txt > console); then
    cmp "$records/popr_1.tmz" "$tmp/round/popr_3.tmz" || fail "popr-dump --source: popr_1.tmz does not compile back"
    cmp "$records/popr_1.som" "$tmp/round/popr_3.som" || fail "popr-dump --source: popr_1.som does not compile back"
  else
    fail "popr-dump --source and popr did not round-trip the installed examples"
  fi
fi
if in_programs popr-check; then
  for table in zones_tmz.txt zones_tzn.txt; do
    check
    out=$("$prefix/bin/popr-check" "$doc/examples/$table" 2>&1) && [[ -z $out ]] ||
      fail "popr-check finds something in the installed examples/$table: $out"
  done
fi
if in_programs popr-tzdb; then
  if [[ -f ${TZDIR:-/usr/share/zoneinfo}/tzdata.zi ]]; then
    check
    if ! (cd "$tmp/installed_run" &&
      "$prefix/bin/popr-tzdb" zones Europe/Moscow Asia/Kolkata > tzdb.txt &&
      "$prefix/bin/popr" 5 tzdb.txt > console_5 && [[ -s popr_5.tmz ]]); then
      fail "popr-tzdb zones Europe/Moscow Asia/Kolkata did not compile with popr"
    fi
  else
    echo "note: no time zone database with tzdata.zi; popr-tzdb not tried"
  fi
fi

echo "install test ($mode): $checks checks, $failures failed"
[[ $failures == 0 ]]
