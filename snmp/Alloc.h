// Zero-filled heap buffers for the PDU builders; every buffer a construct() returns comes from mmalloc.
#pragma once

void* mmalloc(int size);
void mfree(void* p);

class Alloc {
public:
    static void* mdmiMalloc(int size) { return mmalloc(size); }
    static void mdmiFree(void* p) { mfree(p); }
};
