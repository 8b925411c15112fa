// The options of a command: each named once in a table with what it takes and what it does, so that the
// parsing, the errors ("unknown option --frobnicate", "--layout needs a value") and the help agree.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct OptionSpec {
    const char* name;   // "--layout"
    const char* value;  // "FILE"; null for a flag
    const char* help;
};

struct ParsedOption {
    std::string name;
    std::string value;
};

struct ParsedArgs {
    std::vector<ParsedOption> options;  // in the order given
    std::vector<std::string> positional;
    bool help = false;  // --help or -h
};

// Reads args: "--name VALUE" or "--name=VALUE", flags, "-h"/"--help", "-" as a positional argument, and
// "--" ending the options. False with a reason for an unknown option (the closest names suggested), a
// missing value, or a value given to a flag.
bool ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs, ParsedArgs& out,
               std::string& error);

// The options as a help table, two spaces in.
void PrintOptionHelp(std::FILE* to, const std::vector<OptionSpec>& specs);
