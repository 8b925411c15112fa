#!/bin/sh
# The bundled replay sample: makes the capture from its description and replays it with the AP records.
# Usage: tools/samples/demo.sh BUILD_DIR [FORMAT]
set -e
build=${1:-build}
format=${2:-text}
here=$(cd "$(dirname "$0")" && pwd)
out="$build/samples"
mkdir -p "$out"
"$build/tools/mdmi" capture "$here/replay/capture.txt" "$out/sample_capture.dhl"
MDMI_PROPERTIES="$here/device.properties" "$build/tools/mdmi" replay "$out/sample_capture.dhl" \
    --layout "$here/mdm_layout_desc_sample.dat" --ap "$here/replay/ap_records.txt" --format "$format"
