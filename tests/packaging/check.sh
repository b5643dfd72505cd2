#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks of the installed form, one per CTest test:
#   check.sh desktop|metainfo|manpages|lintian|licences|completion|install SRC_DIR BUILD_DIR
# Exits 77 (CTest's skip) with the reason when a tool or a built file it needs is absent.
# lintian checks BUILD_DIR's package, or else the release preset's (make package).
set -uo pipefail

what=$1
SRC=$2
BUILD=$3
GEN=$BUILD/packaging
APP_ID=com.zornath.Brevimo
VERSION=$(sed -n 's/^project(Brevimo VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")

skip() {
    echo "SKIPPED: $*"
    exit 77
}
need_tool() { command -v "$1" >/dev/null || skip "$1 is not installed (scripts/install-deps.sh installs $2)"; }
fail() {
    echo "FAILED: $*"
    exit 1
}

# cached NAME [BUILD]: a cache variable of the build; empty when unset.
cached() { sed -n "s/^$1:[A-Z]*=//p" "${2:-$BUILD}/CMakeCache.txt" 2>/dev/null; }

# A two-note General MIDI tune of four seconds.
write_midi() {
    printf '%b' 'MThd\0\0\0\x06\0\0\0\x01\0\x60' \
        'MTrk\0\0\0\x19' '\0\xc0\0' '\0\x90\x3c\x64' '\x83\0\x80\x3c\x40' \
        '\0\x90\x40\x64' '\x83\0\x80\x40\x40' '\0\xff\x2f\0' >"$1"
}

case $what in
desktop)
    need_tool desktop-file-validate desktop-file-utils
    out=$(desktop-file-validate "$SRC/packaging/$APP_ID.desktop" 2>&1)
    echo "$out"
    # Hints are advice; errors and warnings fail.
    [ -z "$(echo "$out" | grep -v 'hint:' | grep .)" ] || fail "desktop-file-validate complains"
    # The entry hands over the chosen files, and offers itself for MP3 and FLAC at least.
    grep -q '^Exec=brevimo %F$' "$SRC/packaging/$APP_ID.desktop" || fail "Exec does not pass %F"
    for type in audio/mpeg audio/flac audio/x-wav video/mp4; do
        grep -q "^MimeType=.*$type;" "$SRC/packaging/$APP_ID.desktop" || fail "no $type"
    done
    ;;
metainfo)
    need_tool appstreamcli appstream
    xml=$GEN/$APP_ID.metainfo.xml
    appstreamcli validate --no-net "$xml" || fail "appstreamcli validate"
    grep -q "<release version=\"$VERSION\"" "$xml" ||
        fail "the release entry is not version $VERSION"
    grep -q "<project_license>GPL-3.0-or-later</project_license>" "$xml" ||
        fail "project_license is not GPL-3.0-or-later"
    # The home page and its screenshots only when the build has one.
    home=$(cached BREVIMO_HOMEPAGE_URL)
    if [ -n "$home" ]; then
        grep -qF "<url type=\"homepage\">${home//&/&amp;}</url>" "$xml" || fail "no url of $home"
        grep -q "<screenshot" "$xml" || fail "no screenshots"
    else
        ! grep -q "<url\|<screenshot\|https\?:" "$xml" || fail "an address with none configured"
    fi
    echo "home page: ${home:-none configured}"
    ;;
manpages)
    need_tool groff groff-base
    for page in "$GEN"/man/brevimo.1 "$GEN"/man/brevimo-cli.1; do
        [ -f "$page" ] || fail "$page was not generated"
        warnings=$(groff -ww -z -man "$page" 2>&1)
        [ -z "$warnings" ] || fail "$page: $warnings"
        echo "$page renders without warnings"
    done
    # Every option --help names is documented.
    cli=$BUILD/bin/brevimo-cli
    [ -x "$cli" ] || skip "pages render; brevimo-cli is not built to compare its options"
    for opt in $("$cli" --help | grep -o -- '--[a-z-]*' | sort -u); do
        grep -q -- "${opt//-/\\\\-}" "$GEN/man/brevimo-cli.1" || fail "brevimo-cli.1 lacks $opt"
    done
    ;;
lintian)
    need_tool lintian lintian
    deb=$BUILD/brevimo_${VERSION}_amd64.deb
    [ -f "$deb" ] || deb=$SRC/build/release/brevimo_${VERSION}_amd64.deb
    [ -f "$deb" ] || skip "no $deb (make package builds it)"
    lintian --fail-on error,warning --info "$deb" || fail "lintian reports errors or warnings"
    # The fields and files that carry the addresses and the licence, as that build was set.
    home=$(cached BREVIMO_HOMEPAGE_URL "$(dirname "$deb")")
    [ "$(dpkg-deb -f "$deb" Homepage)" = "$home" ] ||
        fail "Homepage is '$(dpkg-deb -f "$deb" Homepage)', the build has '$home'"
    doc=./usr/share/doc/brevimo
    copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "$doc/copyright") || fail "no copyright"
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
        <<<"$copyright" || fail "the copyright file is not machine-readable"
    grep -A2 '^Files: \*$' <<<"$copyright" | grep -q '^License: GPL-3.0-or-later$' ||
        fail "the copyright file does not put the project under GPL-3.0-or-later"
    readme=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "$doc/README.md") || fail "no README"
    grep -q '^## WMA output$' <<<"$readme" || fail "the README has no WMA section"
    echo "$(basename "$deb"): Homepage '$home', DEP-5 copyright GPL-3.0-or-later, README there"
    ;;
licences)
    need_tool licensecheck licensecheck
    # Every text file of ours starts by naming its copyright and licence: all but the fuzz
    # corpora (test data) and the Debian changelog (its format has no place for a comment).
    # licensecheck names GPL-3.0-or-later "GPL-3" in an SPDX line, and reads the copyright
    # file's two licences.
    cd "$SRC" || fail "no $SRC"
    mapfile -d '' files < <(find src tests bench fuzz scripts packaging -type f \
        ! -path 'fuzz/corpus/*' ! -name changelog.in -print0 |
        xargs -0 grep -IlZ . | sort -z)
    [ "${#files[@]}" -gt 100 ] || fail "only ${#files[@]} files found"
    out=$(licensecheck --shortname-scheme=spdx --check '.*' --lines 10 "${files[@]}") ||
        fail "licensecheck did not run"
    bad=$(echo "$out" | grep -v -E ': GPL-3(\.0)?(\+|-or-later)?$' |
        grep -v -E '^packaging/com\.zornath\.Brevimo\.metainfo\.xml\.in: CC0-1\.0$' |
        grep -v -E '^packaging/copyright\.in: CC0-1\.0 and/or GPL-3\.0-or-later$')
    [ -z "$bad" ] || fail "licensecheck finds no copyright or another licence in:
$bad"
    [ "$(echo "$out" | wc -l)" -eq "${#files[@]}" ] || fail "licensecheck skipped files"
    echo "licensecheck: ${#files[@]} files, each GPL-3.0-or-later (the AppStream metadata CC0-1.0)"
    ;;
completion)
    [ -f /usr/share/bash-completion/bash_completion ] ||
        skip "bash-completion is not installed (scripts/install-deps.sh installs it)"
    [ -x "$BUILD/bin/brevimo-cli" ] || skip "brevimo-cli is not built"
    # complete LINE: what Tab offers after LINE, one a line.
    complete_line() {
        PATH=$BUILD/bin:$PATH bash --norc -c '
            source /usr/share/bash-completion/bash_completion
            source "$1"
            compopt() { builtin compopt "$@" 2>/dev/null || true; }  # outside real completion
            COMP_LINE=$2
            read -ra COMP_WORDS <<<"$COMP_LINE"
            [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMP_POINT=${#COMP_LINE}
            _brevimo_cli brevimo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            printf "%s\n" "${COMPREPLY[@]}"' _ "$SRC/packaging/completion/brevimo-cli" "$1"
    }
    expect() {
        got=$(complete_line "$1" | sort | tr '\n' ' ')
        [ "$got" = "$2" ] || fail "'$1<Tab>' offers '$got', expected '$2'"
        echo "'$1<Tab>' -> $got"
    }
    expect "brevimo-cli --li" "--list --list-settings "
    expect "brevimo-cli -s MP3Bit" "MP3BitRate= "
    expect "brevimo-cli --set MP3Tag/Ti" "MP3Tag/Title= MP3Tag/TitleAsFileName= "
    # The format names are the ones this build writes, from its own --help.
    formats=$("$BUILD/bin/brevimo-cli" --help | sed -n 's/^ *-f, --format NAME *\([a-z0-9|]*\).*/\1/p')
    [ -n "$formats" ] || fail "--help names no formats"
    expect "brevimo-cli -f " "$(echo "${formats//|/ }" | tr ' ' '\n' | sort | tr '\n' ' ')"
    ;;
install)
    for f in "$BUILD/bin/brevimo" "$BUILD/bin/brevimo-cli" "$BUILD/bin/addons/bassflac.so" \
        "$GEN/man/brevimo-cli.1.gz"; do
        [ -e "$f" ] || skip "$f is not built (cmake --install needs the whole build)"
    done
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # A staged tree, as a package build makes it: links stay relative to the prefix.
    DESTDIR=$work/stage cmake --install "$BUILD" --prefix /usr >/dev/null || fail "staged install"
    stage=$work/stage/usr
    for link in bin/brevimo:../lib/brevimo/brevimo bin/brevimo-cli:../lib/brevimo/brevimo-cli \
        lib/brevimo/help:../../share/brevimo/help; do
        [ "$(readlink "$stage/${link%%:*}")" = "${link#*:}" ] ||
            fail "$stage/${link%%:*} -> $(readlink "$stage/${link%%:*}"), expected ${link#*:}"
    done
    [ -f "$stage/lib/brevimo/help/index.html" ] || fail "no help behind the help link"
    [ "$(ls "$stage/lib/brevimo/addons" | wc -l)" -eq "$(ls "$BUILD/bin/addons" | wc -l)" ] ||
        fail "not every plug-in is installed"
    [ "$("$stage/bin/brevimo-cli" --version)" = "brevimo-cli ${VERSION%.*} (build ${VERSION##*.})" ] ||
        fail "the staged brevimo-cli does not run"
    echo "staged install under /usr: links relative, plug-ins and help in place"

    # A prefix of its own: run through bin/, the program must find the SoundFont in lib/brevimo.
    soundfont=$(sed -n 's/^BREVIMO_GM_SOUNDFONT:FILEPATH=//p' "$BUILD/CMakeCache.txt")
    [ -f "$soundfont" ] || skip "no General MIDI SoundFont at '$soundfont' (timgm6mb-soundfont)"
    cmake --install "$BUILD" --prefix "$work/prefix" >/dev/null || fail "install into a prefix"
    [ "$(readlink "$work/prefix/lib/brevimo/ct4mgm.sf2")" = "$soundfont" ] ||
        fail "ct4mgm.sf2 -> $(readlink "$work/prefix/lib/brevimo/ct4mgm.sf2"), expected $soundfont"
    mkdir -p "$work/in" "$work/home"
    write_midi "$work/in/tune.mid"
    HOME=$work/home "$work/prefix/bin/brevimo-cli" -q -f wav -o "$work/out" "$work/in/tune.mid" ||
        fail "the installed brevimo-cli did not convert MIDI"
    size=$(stat -c %s "$work/out/tune.wav")
    # Four seconds of 44.1 kHz 16-bit stereo, give or take the release tail.
    [ "$size" -gt 600000 ] || fail "tune.wav is only $size bytes"
    echo "installed into a prefix: brevimo-cli from bin/ renders MIDI with the SoundFont ($size bytes)"
    ;;
*)
    fail "unknown check $what"
    ;;
esac
echo "passed"
