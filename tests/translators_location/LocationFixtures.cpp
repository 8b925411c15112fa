/*
 * Reads hex fixtures into bytes and runs text2pcap and tshark as child processes, so that
 * Wireshark's dissectors can judge a message. UlpTree and LppTree choose the framing; the helper
 * they share writes a hex dump into a fresh temporary directory, converts it to a capture and
 * returns tshark's text. CleanTree then searches that text. A failed step gives empty text, in
 * which no protocol name is found, so it does not count as a clean message.
 */
#include "translators_location/LocationFixtures.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace location_test {

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(MDMI_SOURCE_DIR) + "/tests/fixtures/location/" + name);
    std::string hex;
    in >> hex;
    std::vector<uint8_t> out;
    // Two digits make one byte. An odd last digit is dropped, and writing the bound as i + 1 keeps
    // an empty string from underflowing it.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

bool HaveTshark() {
    return std::system("command -v tshark >/dev/null 2>&1 && command -v text2pcap >/dev/null 2>&1") == 0;
}

namespace {

std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Output of a command that failed is thrown away, so half a tree is not judged.
    return pclose(p) == 0 ? out : std::string();
}

// text2pcap's input: offsets and bytes, sixteen a line.
std::string Tree(const std::vector<uint8_t>& message, const std::string& link, const std::string& options) {
    char dir[] = "/tmp/mdmi-location-XXXXXX";
    if (mkdtemp(dir) == nullptr) return {};
    const std::string hex = std::string(dir) + "/m.txt", pcap = std::string(dir) + "/m.pcap";
    {
        // The inner scope closes the file, so its text is flushed before text2pcap opens it.
        std::ofstream f(hex);
        for (size_t off = 0; off < message.size(); off += 16) {
            char line[24];
            std::snprintf(line, sizeof line, "%06zx", off);
            f << line;
            for (size_t i = off; i < message.size() && i < off + 16; ++i) {
                char b[4];
                std::snprintf(b, sizeof b, " %02x", message[i]);
                f << b;
            }
            f << "\n";
        }
    }
    std::string tree;
    if (std::system(("text2pcap -q " + link + " " + hex + " " + pcap + " >/dev/null 2>&1").c_str()) == 0)
        tree = Run("tshark -n -V -r " + pcap + " " + options + " 2>/dev/null");
    unlink(hex.c_str());
    unlink(pcap.c_str());
    rmdir(dir);
    return tree;
}

}  // namespace

std::string UlpTree(const std::vector<uint8_t>& message) { return Tree(message, "-u 40000,7275", ""); }

std::string LppTree(const std::vector<uint8_t>& message) {
    return Tree(message, "-l 147", "-o 'uat:user_dlts:\"User 0 (DLT=147)\",\"lpp\",\"0\",\"\",\"0\",\"\"'");
}

bool CleanTree(const std::string& tree, const std::string& protocol) {
    return tree.find(protocol) != std::string::npos && tree.find("Malformed") == std::string::npos &&
           tree.find("[Expert Info (Error") == std::string::npos;
}

}  // namespace location_test
