// Text put into the report's HTML: whatever a capture holds (names, strings in decoded values) is shown as
// text and never read as markup; bytes that are not UTF-8 are written as \xNN.
#pragma once

#include <string>

void AppendHtml(std::string& out, const std::string& text);
std::string Html(const std::string& text);
