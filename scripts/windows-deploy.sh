#!/usr/bin/env bash
# Makes the self-contained Windows folder: the given program and module files, Qt's Chinese
# texts, the Qt plugins the program loads (platform, style, picture formats, Schannel TLS) and
# every DLL any of them imports that is not part of Windows itself (Qt, libcurl, PCRE, zlib, the
# MinGW runtime), found by reading the import tables; then FOLDER.zip beside it. Run by the build
# target prixolo_windows_folder.
#
#   scripts/windows-deploy.sh ARCH PREFIX FOLDER FILE...
set -euo pipefail
arch=$1 prefix=$2 folder=$3
shift 3
triple=$arch-w64-mingw32
gcc_dir=$(dirname "$("$triple-g++-posix" -print-libgcc-file-name)")
search=("$prefix/bin" "$gcc_dir" "/usr/$triple/lib" "/usr/$triple/bin")

rm -rf "$folder" "$folder.zip"
mkdir -p "$folder"
for file in "$@"; do
    [[ -n $file ]] && cp "$file" "$folder/"
done
# Qt's Chinese texts, which the build puts beside the program.
program_dir=$(dirname "$1")
if [[ -d $program_dir/translations ]]; then
    cp -r "$program_dir/translations" "$folder/"
fi
for plugin in platforms/qwindows styles/qwindowsvistastyle imageformats/qjpeg imageformats/qgif \
    imageformats/qico tls/qschannelbackend tls/qcertonlybackend; do
    mkdir -p "$folder/$(dirname "$plugin")"
    cp "$prefix/plugins/$plugin.dll" "$folder/$plugin.dll"
done

# The DLL a name refers to, when it is one of ours rather than a system one.
find_dll() {
    local dir
    for dir in "${search[@]}"; do
        find "$dir" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null
    done | head -n 1
}

declare -A seen=()
pending=()
mapfile -t pending < <(find "$folder" -iname '*.dll' -o -iname '*.exe')
while ((${#pending[@]})); do
    file=${pending[-1]}
    unset 'pending[-1]'
    while read -r name; do
        key=${name,,}
        [[ -n ${seen[$key]:-} ]] && continue
        seen[$key]=1
        found=$(find_dll "$name")
        [[ -z $found ]] && continue
        if [[ ! -e $folder/$(basename "$found") ]]; then
            cp "$found" "$folder/"
            # The MinGW runtime DLLs come with their debugging symbols.
            [[ $found == "$prefix"/* ]] || "$triple-strip" --strip-unneeded "$folder/$(basename "$found")"
            pending+=("$folder/$(basename "$found")")
        fi
    done < <("$triple-objdump" -p "$file" | awk '/DLL Name:/ {print $3}')
done
(cd "$(dirname "$folder")" && zip -qr "$(basename "$folder").zip" "$(basename "$folder")")
echo "$folder ($(du -sh "$folder" | cut -f1), zip $(du -h "$folder.zip" | cut -f1))"
