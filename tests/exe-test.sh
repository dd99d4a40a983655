#!/usr/bin/env bash
# Reads back what henkan.exe carries for Explorer and Windows: an icon, the
# version information of its Details tab, a manifest for Windows 10 and 11
# with long paths, and no debugging sections.
#   exe-test.sh <henkan.exe> <version>
set -euo pipefail
exe=$1
version=$2

resources=$(wrestool -l "$exe")
for kind in "type=group_icon" "type=icon" "type=version" "--type=24 --name=1"; do
  grep -q -- "$kind" <<<"$resources" || { echo "no $kind resource in $exe"; exit 1; }
done

wrestool -x --raw --type=16 "$exe" | python3 -c '
import sys
version = sys.argv[1]
text = sys.stdin.buffer.read().decode("utf-16-le", "replace")
def value(block, key):
    start = text.find(block + "\0")
    if start < 0:
        sys.exit("the version information has no block " + block)
    at = text.find(key + "\0", start)
    if at < 0:
        sys.exit("the version information has no " + key + " in " + block)
    rest = text[at + len(key):].lstrip("\0")
    return rest[:rest.find("\0")]
# US English and Japanese, each in UTF-16.
for block, description in (("040904B0", "henkan: converts text files in batches"),
                           ("041104B0", "テキストファイル一括変換")):
    expected = {"FileDescription": description, "ProductName": "henkan",
                "FileVersion": version, "ProductVersion": version, "OriginalFilename": "henkan.exe"}
    for key, wanted in expected.items():
        if value(block, key) != wanted:
            sys.exit("%s in %s is %r, not %r" % (key, block, value(block, key), wanted))
    if "henkan developers" not in value(block, "LegalCopyright"):
        sys.exit("no copyright in the version information block " + block)
' "$version"

manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
grep -q '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' <<<"$manifest" || { echo "the manifest does not name Windows 10 and 11"; exit 1; }
grep -q '<longPathAware[^>]*>true</longPathAware>' <<<"$manifest" || { echo "the manifest is not long-path aware"; exit 1; }
if grep -q '<activeCodePage' <<<"$manifest"; then
  echo "the manifest changes the code page"; exit 1
fi

if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then
  echo "$exe is not stripped"; exit 1
fi
echo "henkan.exe carries its icon, version information and manifest, and no debugging sections"
