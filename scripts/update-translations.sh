#!/usr/bin/env bash
# Adds every counted text of the sources (tr() with a count) to the English translation and drops the ones
# no longer used. Write the singular and plural of each new entry into src/Platform/Resources/kelvora_en.ts
# by hand; the tests fail while one is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v /usr/lib/qt6/bin/lupdate || command -v lupdate-qt6 || command -v lupdate)
"$lupdate" -silent -pluralonly -no-obsolete -locations none -source-language en -target-language en \
    src -extensions cpp,h -ts src/Platform/Resources/kelvora_en.ts
