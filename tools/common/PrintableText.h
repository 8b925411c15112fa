// Text from files and the command line as it may be shown in a message: control characters, bytes that are
// not UTF-8 and backslashes escaped (\n, \t, \xNN, \\), so that a binary input never reaches a terminal raw.
#pragma once

#include <string>

std::string PrintableText(const std::string& text);
