// The application's ZIP reader on arbitrary files: no crash, no hang, no allocation beyond what the
// file can yield.
#include "FuzzInput.h"

#include "foundation/QuivyxError.h"
#include "plugins/format/QuivyxSourceLimits.h"
#include "plugins/format/ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    try {
        ZipReader reader(file.url());
        for (const ZipReader::Entry& entry : reader.entries()) {
            try {
                const QByteArray bytes = reader.extractData(entry, QuivyxSourceLimits::standard.maximumEntryBytes);
                if (entry.compressionMethod == 8 && bytes.size() != entry.uncompressedSize) __builtin_trap();
            } catch (const ZipReaderError&) {}
        }
        for (const char* name : {"manifest.json", "/main.js/", "icon.png", ""})
            (void)reader.findEntry(QString::fromLatin1(name));
    } catch (const ZipReaderError&) {
    } catch (const QuivyxError&) {}
    return 0;
}
