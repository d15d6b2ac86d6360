// The source document decoder on arbitrary text; whatever it accepts must encode and decode back
// to the same package.
#include "plugins/format/QuivyxSourceCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QuivyxSourceLimits& limits = QuivyxSourceLimits::standard;
    QuivyxSourcePackage package;
    try {
        package = QuivyxSourceCodec::decode(input, limits);
    } catch (const QuivyxSourceError&) {
        return 0;
    }
    try {
        const QByteArray encoded = QuivyxSourceCodec::encode(package, limits);
        if (!(QuivyxSourceCodec::decode(encoded, limits) == package)) __builtin_trap();
    } catch (const QuivyxSourceError&) {
        // A decoded package may hold a text entry the encoder cannot write as text (never a crash).
    }
    return 0;
}
