// The reduced SNMP Trap PDU that carries one KPI: tag, length, then a single binding made of the OID item
// and, right behind it, the value bytes without a tag of their own.
#pragma once

#include <cstdint>

class SnmpPduValue {
public:
    void setValue(char tag, char length, const unsigned char* data);
    unsigned char* construct() const;  // tag, length, data; null when out of memory
    unsigned getConstructedLength() const { return static_cast<unsigned>(m_length) + 2; }
    bool isValid() const { return m_valid; }

private:
    uint8_t m_tag = 0;
    uint8_t m_length = 0;
    const unsigned char* m_data = nullptr;
    bool m_valid = false;
};

class SnmpVarBindList {
public:
    void setObjectId(const unsigned char* bytes, unsigned count);
    void setEncodedData(char* data, unsigned length);
    void setData(SnmpVarBindList* next) { m_next = next; }
    unsigned char* construct();
    unsigned getConstructedLength() const { return m_constructedLength; }

private:
    uint32_t m_constructedLength = 0xFFFFFFFF;
    SnmpVarBindList* m_next = nullptr;
    SnmpPduValue m_value;
    const char* m_encodedData = nullptr;
    uint32_t m_encodedLength = 0;
};

class SnmpPduObjectData {
public:
    virtual unsigned char* construct() = 0;
    virtual unsigned getConstructedLength() const = 0;
    virtual ~SnmpPduObjectData() = default;
};

// Shared body of the two PDU kinds.
class SnmpPduObjectBase : public SnmpPduObjectData {
public:
    void setEncodedData(char* data, unsigned length) { m_binding.setEncodedData(data, length); }
    unsigned char* construct() override;
    unsigned getConstructedLength() const override { return m_constructedLength; }
    ~SnmpPduObjectBase() override;
    SnmpPduObjectBase(const SnmpPduObjectBase&) = delete;
    SnmpPduObjectBase& operator=(const SnmpPduObjectBase&) = delete;

protected:
    SnmpPduObjectBase(uint8_t tag, uint32_t initialLength) : m_pduTag(tag), m_constructedLength(initialLength) {}
    // Encodes the components into the owned OID bytes and links the binding to the list head.
    void setObjectIdFromComponents(const unsigned int* components, unsigned count);

    uint8_t m_pduTag;
    uint32_t m_constructedLength;
    SnmpVarBindList m_listHead;
    SnmpVarBindList m_binding;
    unsigned char* m_oidBytes = nullptr;
};

class SnmpPduTrapObject : public SnmpPduObjectBase {
public:
    SnmpPduTrapObject() : SnmpPduObjectBase(0xA4, 0) {}
    void setObjectId(const unsigned int* components, unsigned count) { setObjectIdFromComponents(components, count); }
    // Components given one per byte.
    void setObjectId(const unsigned char* components, unsigned count);
};

class SnmpPduGetReqestObject : public SnmpPduObjectBase {
public:
    SnmpPduGetReqestObject() : SnmpPduObjectBase(0xA2, 0xFFFFFFFF) {}
    void setObjectId(unsigned int* components, unsigned count) { setObjectIdFromComponents(components, count); }
    // Already-encoded OID bytes, not owned; they must outlive construct().
    void setObjectId(const unsigned char* bytes, unsigned count);
    // Turns a trap PDU into a get-request PDU in place.
    void ConvertTrapRequestToGet(void* pdu) const;
};

// Copies a PDU object's output into a buffer of its own.
class MdmiSnmpPduObject {
public:
    MdmiSnmpPduObject() = default;
    explicit MdmiSnmpPduObject(SnmpPduObjectData* data) : m_data(data) {}
    void setDataObject(SnmpPduObjectData* data) { m_data = data; }
    unsigned char* construct();
    unsigned getConstructedLength() const { return m_constructedLength; }

private:
    uint32_t m_constructedLength = 0;
    SnmpPduObjectData* m_data = nullptr;
};
