// Reading named members of a decoded MDMI value through its asn1c type descriptor, for tools that look at a
// few members of many values (the drive-test report's RSRP, PCI, throughput) without knowing their C types.
#pragma once

#include <cstdio>
#include <functional>

#include "constr_TYPE.h"

// The member called name of a SEQUENCE value: its type and its value (false when the type has no such
// member or an optional member is absent).
bool AsnMember(const asn_TYPE_descriptor_t* type, const void* value, const char* name,
               const asn_TYPE_descriptor_t*& memberType, const void*& memberValue);

// An INTEGER or ENUMERATED value as a number; false for any other kind.
bool AsnInteger(const asn_TYPE_descriptor_t* type, const void* value, long& out);

// The integer member called name of a SEQUENCE value; false when absent or not an integer.
bool AsnIntegerMember(const asn_TYPE_descriptor_t* type, const void* value, const char* name, long& out);

// Each element of a SEQUENCE OF value, lists of lists flattened: visit gets every element that is not itself
// a list. A value that is no list is visited once, as it is.
void AsnForEachElement(const asn_TYPE_descriptor_t* type, const void* value,
                       const std::function<void(const asn_TYPE_descriptor_t*, const void*)>& visit);
