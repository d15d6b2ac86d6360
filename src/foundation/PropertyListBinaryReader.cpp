#include "foundation/PropertyListPrivate.h"

#include <unordered_set>

using namespace PropertyListPrivate;

// Binary ("bplist00") reader.
class PropertyListBinaryReader {
public:
    PropertyListBinaryReader(const QByteArray& data, const PropertyList::Limits& limits)
        : m_data(data), m_limits(limits)
    {}

    std::optional<PropertyList> read(QString& error)
    {
        const qint64 size = m_data.size();
        if (size < 8 + 32 || !m_data.startsWith("bplist00"))
            return fail(error, QStringLiteral("not a binary property list"));
        const uchar* trailer = bytes() + size - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        const quint64 objectCount = bigEndian(trailer + 8, 8);
        const quint64 topObject = bigEndian(trailer + 16, 8);
        const quint64 tableOffset = bigEndian(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return fail(error, QStringLiteral("bad integer sizes in the trailer"));
        const quint64 tableEnd = quint64(size) - 32;
        if (objectCount < 1 || topObject >= objectCount || tableOffset < 9 || tableOffset > tableEnd ||
            objectCount > (tableEnd - tableOffset) / quint64(m_offsetSize))
            return fail(error, QStringLiteral("offset table out of range"));
        m_objectCount = objectCount;
        m_tableOffset = tableOffset;
        m_objectsEnd = tableOffset;  // objects lie between the header and the offset table
        std::optional<PropertyList> value = readObject(topObject, 0);
        if (!value) return fail(error, m_error);
        return value;
    }

private:
    const uchar* bytes() const { return reinterpret_cast<const uchar*>(m_data.constData()); }

    static std::optional<PropertyList> fail(QString& error, const QString& reason)
    {
        error = reason;
        return std::nullopt;
    }

    std::optional<PropertyList> failure(const QString& reason)
    {
        if (m_error.isEmpty()) m_error = reason;
        return std::nullopt;
    }

    static quint64 bigEndian(const uchar* p, int size)
    {
        quint64 v = 0;
        for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
        return v;
    }

    // Every object read costs one call. Without shared containers each object is reached through
    // its own reference, which takes at least a byte of input: more objects than input bytes means
    // containers that hold each other several times over, which can expand without bound.
    bool charge(qint64 bytes)
    {
        if (++m_objects > m_data.size()) {
            failure(QStringLiteral("shared references expand past the limit of one object per input byte"));
            return false;
        }
        m_decoded += objectCost + bytes;
        if (m_decoded > m_limits.maxDecodedBytes) {
            failure(QStringLiteral("decoded size exceeds the limit"));
            return false;
        }
        return true;
    }

    // The length that follows a marker's low nibble: the nibble itself, or an integer object.
    bool readLength(quint64& pos, int nibble, quint64& length)
    {
        if (nibble != 0xF) {
            length = quint64(nibble);
            return true;
        }
        if (pos >= m_objectsEnd) {
            failure(QStringLiteral("truncated object"));
            return false;
        }
        const uchar marker = bytes()[pos++];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) {
            failure(QStringLiteral("bad length of an object"));
            return false;
        }
        const int width = 1 << (marker & 0x0F);
        if (m_objectsEnd - pos < quint64(width)) {
            failure(QStringLiteral("truncated object"));
            return false;
        }
        length = bigEndian(bytes() + pos, width);
        pos += quint64(width);
        return true;
    }

    bool available(quint64 pos, quint64 count, quint64 unit)
    {
        if (pos > m_objectsEnd || count > (m_objectsEnd - pos) / unit) {
            failure(QStringLiteral("object runs past its end"));
            return false;
        }
        return true;
    }

    bool readRef(quint64 pos, quint64& ref)
    {
        ref = bigEndian(bytes() + pos, m_refSize);
        if (ref >= m_objectCount) {
            failure(QStringLiteral("object reference out of range"));
            return false;
        }
        return true;
    }

    std::optional<PropertyList> readObject(quint64 ref, int depth)
    {
        const quint64 offset = bigEndian(bytes() + m_tableOffset + ref * quint64(m_offsetSize), m_offsetSize);
        if (offset < 8 || offset >= m_objectsEnd) return failure(QStringLiteral("object offset out of range"));
        quint64 pos = offset;
        const uchar marker = bytes()[pos++];
        const int high = marker >> 4;
        const int low = marker & 0x0F;
        switch (high) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                if (!charge(0)) return std::nullopt;
                return PropertyList::fromBool(marker == 0x09);
            }
            return failure(QStringLiteral("unsupported object type"));
        case 0x1: {
            if (low > 4) return failure(QStringLiteral("unsupported integer size"));
            const quint64 width = 1ULL << low;
            if (!available(pos, width, 1) || !charge(0)) return std::nullopt;
            if (width == 16) {
                const quint64 upper = bigEndian(bytes() + pos, 8);
                const quint64 lower = bigEndian(bytes() + pos + 8, 8);
                if (upper == 0) return PropertyList::fromUnsigned(lower);
                if (upper == ~0ULL && (lower >> 63)) return PropertyList::fromInteger(qint64(lower));
                return failure(QStringLiteral("integer out of range"));
            }
            const quint64 v = bigEndian(bytes() + pos, int(width));
            // 1-, 2- and 4-byte integers are unsigned, 8-byte ones signed.
            return PropertyList::fromInteger(qint64(v));
        }
        case 0x2:
        case 0x3: {
            if (marker != 0x22 && marker != 0x23 && marker != 0x33)
                return failure(QStringLiteral("unsupported real or date"));
            const quint64 width = marker == 0x22 ? 4 : 8;
            if (!available(pos, width, 1) || !charge(0)) return std::nullopt;
            double value;
            if (width == 4) {
                const quint32 bits = quint32(bigEndian(bytes() + pos, 4));
                float f;
                std::memcpy(&f, &bits, sizeof f);
                value = double(f);
            } else {
                const quint64 bits = bigEndian(bytes() + pos, 8);
                std::memcpy(&value, &bits, sizeof value);
            }
            return marker == 0x33 ? PropertyList::fromDate(value) : PropertyList::fromReal(value);
        }
        case 0x4: {
            quint64 length;
            if (!readLength(pos, low, length) || !available(pos, length, 1) || !charge(qint64(length)))
                return std::nullopt;
            return PropertyList::fromData(m_data.mid(qsizetype(pos), qsizetype(length)));
        }
        case 0x5: {
            quint64 length;
            if (!readLength(pos, low, length) || !available(pos, length, 1) || !charge(qint64(length) * 2))
                return std::nullopt;
            for (quint64 i = 0; i < length; ++i)
                if (bytes()[pos + i] >= 0x80) return failure(QStringLiteral("non-ASCII byte in an ASCII string"));
            return PropertyList::fromString(QString::fromLatin1(m_data.constData() + pos, qsizetype(length)));
        }
        case 0x6: {
            quint64 length;
            if (!readLength(pos, low, length) || !available(pos, length, 2) || !charge(qint64(length) * 2))
                return std::nullopt;
            QString s(qsizetype(length), Qt::Uninitialized);
            for (quint64 i = 0; i < length; ++i) s[qsizetype(i)] = QChar(char16_t(bigEndian(bytes() + pos + 2 * i, 2)));
            return PropertyList::fromString(s);
        }
        case 0xA:
        case 0xD: {
            const bool isDictionary = high == 0xD;
            if (depth >= m_limits.maxDepth) return failure(QStringLiteral("nesting too deep"));
            quint64 count;
            if (!readLength(pos, low, count) || !available(pos, count, quint64(m_refSize) * (isDictionary ? 2 : 1)))
                return std::nullopt;
            if (!charge(0)) return std::nullopt;
            if (!m_inProgress.insert(ref).second) return failure(QStringLiteral("cyclic object reference"));
            std::optional<PropertyList> result =
                isDictionary ? readDictionary(pos, count, depth) : readArray(pos, count, depth);
            m_inProgress.erase(ref);
            return result;
        }
        default: return failure(QStringLiteral("unsupported object type"));
        }
    }

    std::optional<PropertyList> readArray(quint64 pos, quint64 count, int depth)
    {
        PropertyList array = PropertyList::fromArray();
        for (quint64 i = 0; i < count; ++i) {
            quint64 childRef;
            if (!readRef(pos + i * quint64(m_refSize), childRef)) return std::nullopt;
            std::optional<PropertyList> child = readObject(childRef, depth + 1);
            if (!child) return std::nullopt;
            array.m_array.push_back(std::move(*child));
        }
        return array;
    }

    std::optional<PropertyList> readDictionary(quint64 pos, quint64 count, int depth)
    {
        PropertyList::Dictionary entries;
        const quint64 valuesPos = pos + count * quint64(m_refSize);
        for (quint64 i = 0; i < count; ++i) {
            quint64 keyRef, valueRef;
            if (!readRef(pos + i * quint64(m_refSize), keyRef) ||
                !readRef(valuesPos + i * quint64(m_refSize), valueRef))
                return std::nullopt;
            std::optional<PropertyList> key = readObject(keyRef, depth + 1);
            if (!key) return std::nullopt;
            if (!key->isString()) return failure(QStringLiteral("dictionary key is not a string"));
            std::optional<PropertyList> value = readObject(valueRef, depth + 1);
            if (!value) return std::nullopt;
            entries.push_back(PropertyList::Entry{key->m_string, std::move(*value)});
        }
        return PropertyList::fromDictionary(std::move(entries));
    }

    const QByteArray& m_data;
    const PropertyList::Limits& m_limits;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_tableOffset = 0;
    quint64 m_objectsEnd = 0;
    qint64 m_decoded = 0;
    qint64 m_objects = 0;
    std::unordered_set<quint64> m_inProgress;
    QString m_error;
};

std::optional<PropertyList> PropertyList::readBinary(const QByteArray& data, QString* error, const Limits& limits)
{
    QString reason;
    std::optional<PropertyList> value = PropertyListBinaryReader(data, limits).read(reason);
    if (error) *error = reason;
    return value;
}
