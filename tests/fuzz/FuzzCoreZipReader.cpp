// The core module's strict ZIP reader on arbitrary files.
#include "FuzzInput.h"

#include "core/ZipReader.h"
#include "foundation/QuivyxError.h"

// The largest script entry the core module reads.
constexpr qint64 maximumEntryBytes = qint64(64) << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    try {
        QuivyxCore::ZipReader reader(file.url());
        for (const QuivyxCore::ZipReader::Entry& entry : reader.entries()) {
            try {
                const QByteArray bytes = reader.extractData(entry, maximumEntryBytes);
                // Whatever comes out has the declared CRC-32 and size.
                if (QuivyxCore::ZipSupport::crc32(bytes) != entry.crc32 ||
                    (entry.compressionMethod == 8 && bytes.size() != entry.uncompressedSize))
                    __builtin_trap();
            } catch (const QuivyxCore::ZipReaderError&) {}
        }
        (void)reader.entryNamed(QStringLiteral("manifest.json"));
    } catch (const QuivyxCore::ZipReaderError&) {
    } catch (const QuivyxError&) {}
    return 0;
}
