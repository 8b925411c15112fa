#!/bin/sh
# The bundled replay sample drawn as a drive-test report: makes the capture, writes the page under
# BUILD_DIR/samples/ and prints its path (the replay's summary goes to BUILD_DIR/samples/sample_report.log).
# Usage: tools/samples/report.sh BUILD_DIR
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
out="$build/samples"
mkdir -p "$out"
"$build/tools/mdmi" capture "$here/replay/capture.txt" "$out/sample_capture.dhl" 2>/dev/null
if ! MDMI_PROPERTIES="$here/device.properties" "$build/tools/mdmi" report "$out/sample_capture.dhl" \
    --layout "$here/mdm_layout_desc_sample.dat" --ap "$here/replay/ap_records.txt" \
    -o "$out/sample_report.html" 2>"$out/sample_report.log"; then
    cat "$out/sample_report.log" >&2
    exit 1
fi
tail -n 1 "$out/sample_report.log"
echo "$(cd "$out" && pwd)/sample_report.html"
