// The property-list reader on arbitrary bytes; whatever it accepts must survive both writers.
#include "foundation/PropertyList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    PropertyList::Limits limits;
    limits.maxDecodedBytes = 4 << 20;  // keeps each run fast; the limit logic is the same
    const std::optional<PropertyList> value = PropertyList::read(bytes, nullptr, limits);
    if (!value) return 0;
    // Binary carries every value read (within the depth limit the reader enforces).
    const std::optional<QByteArray> binary = value->toBinary();
    if (!binary) __builtin_trap();
    PropertyList::Limits roomy;
    roomy.maxDecodedBytes = 64 << 20;
    const std::optional<PropertyList> again = PropertyList::read(*binary, nullptr, roomy);
    if (!again || !(*again == *value)) __builtin_trap();
    // A second write gives the same bytes.
    if (again->toBinary() != binary) __builtin_trap();
    // XML may refuse (control characters, far dates); what it writes must read back.
    if (const std::optional<QByteArray> xml = value->toXML()) {
        if (!PropertyList::read(*xml, nullptr, roomy)) __builtin_trap();
    }
    return 0;
}
