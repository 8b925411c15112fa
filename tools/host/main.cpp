// mdmi-host: loads the plug-in as a host does, feeds it the inputs of a text file and prints every trap
// message produced: KPI name, OID, time, the message in hex and the decoded value.
#include <android/log.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asn_application.h"
#include "mdmi_platform/log_priority.h"
#include "tools/common/InputFile.h"
#include "tools/common/KpiRouter.h"
#include "tools/common/PluginLoader.h"
#include "tools/common/PrintableText.h"
#include "tools/common/TrapMessage.h"

namespace {

void Usage() {
    std::fprintf(stderr, "usage: mdmi-host INPUTS.txt [--library PATH]\n");
}

void PrintValue(const BaseTranslator* t, const TrapMessage& trap) {
    asn_TYPE_descriptor_t* d = const_cast<asn_TYPE_descriptor_t*>(t == nullptr ? nullptr : t->asnDescriptor());
    if (d == nullptr) return;
    void* value = nullptr;
    asn_dec_rval_t rv = ber_decode(nullptr, d, &value, trap.value, trap.valueLength);
    if (rv.code != RC_OK) {
        std::printf("  value: (does not decode as %s)\n", d->name);
    } else {
        std::printf("  value (%s):\n", d->name);
        xer_fprint(stdout, d, value);
    }
    d->free_struct(d, value, 0);
}

// One clock for every input: the wall-clock time at which it is translated. An input of the file carries no
// time of its own (an ICD record's timestamp is modem time 0, which means nothing without a capture's base
// time), and the plug-in would stamp the others with the wall clock anyway.
unsigned long WallClockMicros() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned long>(now.tv_sec) * 1000000ul + static_cast<unsigned long>(now.tv_nsec / 1000);
}

}  // namespace

int main(int argc, char** argv) {
    mdmi_platform::UseLogPriority(ANDROID_LOG_WARN);
    std::string inputsPath, library = MDMI_DEFAULT_LIBRARY;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc)
            library = argv[++i];
        else if (inputsPath.empty() && argv[i][0] != '-')
            inputsPath = argv[i];
        else {
            Usage();
            return 2;
        }
    }
    if (inputsPath.empty()) {
        Usage();
        return 2;
    }

    std::vector<HostInput> inputs;
    std::string error;
    if (!ReadHostInputs(inputsPath, inputs, error)) {
        std::fprintf(stderr, "mdmi-host: %s\n", PrintableText(error).c_str());
        return 1;
    }
    PluginLoader plugin;
    if (!plugin.load(library)) {
        std::fprintf(stderr, "mdmi-host: %s\n", PrintableText(plugin.error()).c_str());
        return 1;
    }
    plugin.initialize();
    KpiRouter router(plugin);

    size_t produced = 0;
    for (const HostInput& input : inputs) {
        router.translate(input, WallClockMicros(), [&](const ProducedTrap& made) {
            const BaseTranslator* t = plugin.manager()->getTranslator(made.kpiType);
            TrapMessage trap;
            if (!ParseTrapMessage(made.message, made.length, trap)) {
                std::printf("line %d: %s: malformed trap message\n", input.line, t->kpiName().c_str());
                return;
            }
            std::printf("line %d: %s (kpiType %d) oid %s time %llu ms\n", input.line, t->kpiName().c_str(),
                        made.kpiType, trap.oidText.c_str(), static_cast<unsigned long long>(trap.timeMillis));
            std::printf("  message: %s\n", HexString(made.message, made.length).c_str());
            PrintValue(t, trap);
            ++produced;
        });
    }
    std::printf("%zu inputs, %zu trap messages\n", inputs.size(), produced);
    plugin.finalize();
    return 0;
}
