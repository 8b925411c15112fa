/*
 * Turns --kpi arguments into a set of KPI types in two steps: SplitKpiItems cuts them at commas,
 * then SelectKpis resolves each item against the catalogue as a number, a glob or an exact name,
 * in that order. Both stop at the first bad item with a reason in error, and what they added
 * before it stays in the output.
 */
#include "tools/catalogue/KpiSelection.h"

#include <fnmatch.h>

#include "tools/common/Suggest.h"

namespace {

// Nine digits at most keep the value within a 32-bit long, so std::stol cannot throw; a longer run
// of digits is looked up as a name.
bool IsNumber(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsGlob(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

}  // namespace

bool SplitKpiItems(const std::vector<std::string>& arguments, std::vector<std::string>& items, std::string& error) {
    for (const std::string& argument : arguments) {
        for (size_t at = 0;;) {
            size_t comma = argument.find(',', at);
            if (comma == std::string::npos) comma = argument.size();
            const std::string item = argument.substr(at, comma - at);
            // "a,,b" gives "a" and then an empty item, which fails. A trailing comma fails too,
            // because the loop goes round once more with at equal to the size.
            if (item.empty()) {
                error = "--kpi takes KPI names, numbers or globs; '" + argument + "' has an empty one";
                return false;
            }
            items.push_back(item);
            if (comma == argument.size()) break;
            at = comma + 1;
        }
    }
    return true;
}

bool SelectKpis(const std::vector<KpiEntry>& catalogue, const std::vector<std::string>& items, bool translatedOnly,
                std::set<int>& selected, std::string& error) {
    // Sets error and returns false, so the number and name branches can return its result
    // directly.
    auto untranslated = [&](const KpiEntry& e) {
        error = "KPI " + e.name + " (" + std::to_string(e.type) + ") has no translator; `mdmi kpis` lists those that have";
        return false;
    };
    for (const std::string& item : items) {
        if (IsNumber(item)) {
            const long number = std::stol(item);
            if (number < 0 || static_cast<size_t>(number) >= catalogue.size()) {
                error = "no KPI has the number " + item + " (0 to " + std::to_string(catalogue.size() - 1) + ")";
                return false;
            }
            // Entries are stored by type, so the number serves as the index.
            const KpiEntry& e = catalogue[static_cast<size_t>(number)];
            if (translatedOnly && !e.translated) return untranslated(e);
            selected.insert(e.type);
        } else if (IsGlob(item)) {
            bool any = false;
            for (const KpiEntry& e : catalogue) {
                // Untranslated matches are passed over silently; the glob fails only if nothing at
                // all is left.
                if ((translatedOnly && !e.translated) || fnmatch(item.c_str(), e.name.c_str(), 0) != 0) continue;
                selected.insert(e.type);
                any = true;
            }
            if (!any) {
                error = std::string("no ") + (translatedOnly ? "translated " : "") + "KPI matches '" + item + "'";
                return false;
            }
        } else {
            const KpiEntry* found = nullptr;
            for (const KpiEntry& e : catalogue)
                if (e.name == item) found = &e;
            if (found == nullptr) {
                std::vector<std::string> names;
                for (const KpiEntry& e : catalogue)
                    if (!translatedOnly || e.translated) names.push_back(e.name);
                // Suggestions come only from KPIs that would be accepted, so with translatedOnly
                // the untranslated names are left out.
                const std::vector<std::string> closest = ClosestNames(item, names);
                error = "no KPI is named " + item;
                if (!closest.empty()) error += " (did you mean " + JoinAlternatives(closest) + "?)";
                return false;
            }
            if (translatedOnly && !found->translated) return untranslated(*found);
            selected.insert(found->type);
        }
    }
    return true;
}
