/*
 * Ranks candidates by case-insensitive edit distance to a word and drops those too far off, then
 * joins names into a phrase for a message.
 */
#include "tools/common/Suggest.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Levenshtein distance.
size_t EditDistance(const std::string& a, const std::string& b) {
    // One row of the distance table is enough: before row i is computed, row[j] holds the distance
    // from the first i - 1 characters of a to the first j of b.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, since the next column needs it as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> ClosestNames(const std::string& word, const std::vector<std::string>& candidates, size_t max) {
    const std::string w = Lower(word);
    if (w.empty()) return {};
    // A third of the word's length, kept between 1 and 4: five letters allow 1 edit, six allow 2,
    // twelve or more allow 4.
    const size_t allowed = std::max<size_t>(1, std::min<size_t>(4, w.size() / 3));
    std::vector<std::pair<size_t, std::string>> ranked;
    for (const std::string& c : candidates) {
        const std::string lc = Lower(c);
        size_t score = EditDistance(w, lc);
        // A part of the name counts as close: "cellid" for cellIdValue.
        if (w.size() >= 3 && lc.find(w) != std::string::npos) score = std::min<size_t>(score, 1);
        if (score <= allowed) ranked.emplace_back(score, c);
    }
    // The stable sort leaves candidates of equal score in the order the caller gave them.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (const auto& r : ranked) {
        if (out.size() == max) break;
        out.push_back(r.second);
    }
    return out;
}

std::string JoinAlternatives(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}
