// The SUPL and LPP messages of tests/fixtures/location (made and checked with Wireshark's dissectors by
// make_fixtures.py there), and tshark's judgement of bytes that come back out of a value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace location_test {

// The bytes of a fixture file written as one line of hex; empty when it cannot be read.
std::vector<uint8_t> Fixture(const std::string& name);

// True when tshark is installed.
bool HaveTshark();

// tshark's verbose tree of one message: an ULP message over UDP port 7275 or an LPP message through a
// user link type bound to the lpp dissector. Empty when a step fails.
std::string UlpTree(const std::vector<uint8_t>& message);
std::string LppTree(const std::vector<uint8_t>& message);

// True when the tree names the protocol and has no malformed or error mark.
bool CleanTree(const std::string& tree, const std::string& protocol);

}  // namespace location_test
