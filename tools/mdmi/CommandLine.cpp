/*
 * Reads a command's arguments from left to right against its option table, and prints that same
 * table as help. The parser appends to the result as it goes and stops at the first error, so
 * after a false return the result holds what came before it. Values stay text; checking them is
 * left to the command.
 */
#include "tools/mdmi/CommandLine.h"

#include <algorithm>
#include <cstring>

#include "tools/common/Suggest.h"

bool ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs, ParsedArgs& out,
               std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The empty argument is tested before arg[0] is looked at. After "--", even "--json" lands
        // here.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            out.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            out.help = true;
            continue;
        }
        const size_t eq = arg.find('=');
        // Without '=' eq is npos and the whole argument is the name; "--kpi=a=b" splits at the
        // first '=' into --kpi and "a=b".
        const std::string name = arg.substr(0, eq);
        const OptionSpec* known = nullptr;
        for (const OptionSpec& s : specs)
            if (name == s.name) known = &s;
        if (known == nullptr) {
            std::vector<std::string> names = {"--help"};
            for (const OptionSpec& s : specs) names.push_back(s.name);
            const std::vector<std::string> closest = ClosestNames(name, names, 2);
            error = "unknown option " + name;
            if (!closest.empty()) error += " (did you mean " + JoinAlternatives(closest) + "?)";
            return false;
        }
        ParsedOption option{known->name, std::string()};
        if (known->value == nullptr) {
            if (eq != std::string::npos) {
                error = name + " takes no value";
                return false;
            }
        } else if (eq != std::string::npos) {
            option.value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like: "--kpi --json" gives --kpi the
            // value "--json".
            option.value = args[++i];
        } else {
            error = name + " needs a value (" + known->value + ")";
            return false;
        }
        out.options.push_back(std::move(option));
    }
    return true;
}

void PrintOptionHelp(std::FILE* to, const std::vector<OptionSpec>& specs) {
    size_t width = 0;
    auto label = [](const OptionSpec& s) { return std::string(s.name) + (s.value != nullptr ? std::string(" ") + s.value : ""); };
    for (const OptionSpec& s : specs) width = std::max(width, label(s).size());
    for (const OptionSpec& s : specs) {
        // Help texts may run over several lines; each goes under the first.
        const std::string help = s.help;
        size_t at = 0;
        bool first = true;
        // With <= an empty help still prints its label; a help of "a", a line feed and "b" prints
        // from 0 and from 2, then stops at 4.
        while (at <= help.size()) {
            size_t nl = help.find('\n', at);
            if (nl == std::string::npos) nl = help.size();
            std::fprintf(to, "  %-*s  %s\n", static_cast<int>(width), first ? label(s).c_str() : "",
                         help.substr(at, nl - at).c_str());
            first = false;
            at = nl + 1;
        }
    }
}
