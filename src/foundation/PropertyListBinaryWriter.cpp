#include "foundation/PropertyListPrivate.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

using namespace PropertyListPrivate;

namespace {

int countToSize(quint64 count)
{
    if (count < (1ULL << 8)) return 1;
    if (count < (1ULL << 16)) return 2;
    if (count < (1ULL << 32)) return 4;
    return 8;
}

void appendBigEndian(QByteArray& out, quint64 value, int size)
{
    for (int i = size - 1; i >= 0; --i) out.append(char((value >> (8 * i)) & 0xFF));
}

void appendDouble(QByteArray& out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendBigEndian(out, bits, 8);
}

}  // namespace

// Binary writer: plistlib's object numbering (pre-order; a dictionary's keys, then its values;
// equal scalars share one object, containers never do) and its integer widths.
class PropertyListBinaryWriter {
public:
    std::optional<QByteArray> write(const PropertyList& root)
    {
        if (!flatten(root, 0)) return std::nullopt;
        const quint64 count = m_nodes.size();
        m_refSize = countToSize(count);
        QByteArray out("bplist00");
        std::vector<quint64> offsets(count);
        for (size_t i = 0; i < count; ++i) {
            offsets[i] = quint64(out.size());
            writeNode(out, m_nodes[i]);
        }
        const quint64 tableOffset = quint64(out.size());
        const int offsetSize = countToSize(tableOffset);
        for (quint64 offset : offsets) appendBigEndian(out, offset, offsetSize);
        out.append(QByteArray(5, '\0'));
        out.append(char(0));  // sort version
        out.append(char(offsetSize));
        out.append(char(m_refSize));
        appendBigEndian(out, count, 8);
        appendBigEndian(out, 0, 8);  // the root is object 0
        appendBigEndian(out, tableOffset, 8);
        return out;
    }

private:
    struct Node {
        const PropertyList* value = nullptr;  // null: the dictionary key in `key`
        QString key;
        std::vector<quint64> refs;  // an array's elements; a dictionary's keys, then its values
    };

    // The number of an equal scalar already numbered, else numbers this one.
    template <typename Table, typename Key>
    std::optional<quint64> shared(Table& table, const Key& key)
    {
        auto it = table.find(key);
        if (it != table.end()) return it->second;
        table.emplace(key, quint64(m_nodes.size()));
        return std::nullopt;
    }

    std::optional<quint64> sharedScalar(const PropertyList& value)
    {
        switch (value.m_type) {
        case PropertyList::Type::boolean: return shared(m_bools, value.m_bool);
        case PropertyList::Type::integer: return shared(m_integers, std::make_pair(value.m_unsigned, value.m_int));
        case PropertyList::Type::real:
        case PropertyList::Type::date: {
            if (std::isnan(value.m_real)) return std::nullopt;          // NaN equals nothing, not even another NaN
            const double key = value.m_real == 0 ? 0.0 : value.m_real;  // 0.0 == -0.0, as in Python
            return value.m_type == PropertyList::Type::real ? shared(m_reals, key) : shared(m_dates, key);
        }
        case PropertyList::Type::string: return shared(m_strings, value.m_string);
        case PropertyList::Type::data: return shared(m_datas, value.m_data);
        default: return std::nullopt;
        }
    }

    // Numbers the value and what it holds; answers its number (or false when too deep).
    bool flatten(const PropertyList& value, int depth, quint64* ref = nullptr)
    {
        const bool container =
            value.m_type == PropertyList::Type::array || value.m_type == PropertyList::Type::dictionary;
        if (!container) {
            const std::optional<quint64> existing = sharedScalar(value);
            if (ref) *ref = existing ? *existing : quint64(m_nodes.size());
            if (!existing) m_nodes.push_back(Node{&value, {}, {}});
            return true;
        }
        if (depth >= PropertyList::maxNestingDepth) return false;
        const size_t index = m_nodes.size();
        if (ref) *ref = index;
        m_nodes.push_back(Node{&value, {}, {}});
        std::vector<quint64> refs;
        if (value.m_type == PropertyList::Type::array) {
            for (const PropertyList& element : value.m_array) {
                quint64 child;
                if (!flatten(element, depth + 1, &child)) return false;
                refs.push_back(child);
            }
        } else {
            const auto entries = sortedEntries(value.m_dictionary);
            for (const PropertyList::Entry* entry : entries) {
                const std::optional<quint64> existing = shared(m_strings, entry->key);
                refs.push_back(existing ? *existing : quint64(m_nodes.size()));
                if (!existing) m_nodes.push_back(Node{nullptr, entry->key, {}});
            }
            for (const PropertyList::Entry* entry : entries) {
                quint64 child;
                if (!flatten(entry->value, depth + 1, &child)) return false;
                refs.push_back(child);
            }
        }
        m_nodes[index].refs = std::move(refs);
        return true;
    }

    static void writeLength(QByteArray& out, int marker, quint64 size)
    {
        if (size < 15) {
            out.append(char(marker | int(size)));
            return;
        }
        out.append(char(marker | 0xF));
        const int width = countToSize(size);
        out.append(char(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
        appendBigEndian(out, size, width);
    }

    static void writeString(QByteArray& out, const QString& s)
    {
        bool ascii = true;
        for (QChar c : s)
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            writeLength(out, 0x50, quint64(s.size()));
            out.append(s.toLatin1());
            return;
        }
        writeLength(out, 0x60, quint64(s.size()));
        for (QChar c : s) {
            out.append(char(c.unicode() >> 8));
            out.append(char(c.unicode() & 0xFF));
        }
    }

    void writeNode(QByteArray& out, const Node& node)
    {
        if (!node.value) {
            writeString(out, node.key);
            return;
        }
        const PropertyList& value = *node.value;
        switch (value.m_type) {
        case PropertyList::Type::boolean: out.append(char(value.m_bool ? 0x09 : 0x08)); break;
        case PropertyList::Type::integer: {
            const quint64 v = quint64(value.m_int);
            if (value.m_unsigned) {
                out.append(char(0x14));  // 16 bytes, as two's complement
                appendBigEndian(out, 0, 8);
                appendBigEndian(out, v, 8);
            } else if (value.m_int < 0) {
                out.append(char(0x13));
                appendBigEndian(out, v, 8);
            } else {
                const int width = countToSize(v);
                out.append(char(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
                appendBigEndian(out, v, width);
            }
            break;
        }
        case PropertyList::Type::real:
            out.append(char(0x23));
            appendDouble(out, value.m_real);
            break;
        case PropertyList::Type::date:
            out.append(char(0x33));
            appendDouble(out, value.m_real);
            break;
        case PropertyList::Type::data:
            writeLength(out, 0x40, quint64(value.m_data.size()));
            out.append(value.m_data);
            break;
        case PropertyList::Type::string: writeString(out, value.m_string); break;
        case PropertyList::Type::array:
            writeLength(out, 0xA0, quint64(node.refs.size()));
            for (quint64 ref : node.refs) appendBigEndian(out, ref, m_refSize);
            break;
        case PropertyList::Type::dictionary:
            writeLength(out, 0xD0, quint64(node.refs.size() / 2));
            for (quint64 ref : node.refs) appendBigEndian(out, ref, m_refSize);
            break;
        }
    }

    std::vector<Node> m_nodes;
    std::map<bool, quint64> m_bools;
    std::map<std::pair<bool, qint64>, quint64> m_integers;
    std::map<double, quint64> m_reals;
    std::map<double, quint64> m_dates;
    std::map<QString, quint64> m_strings;
    std::map<QByteArray, quint64> m_datas;
    int m_refSize = 1;
};

std::optional<QByteArray> PropertyList::toBinary() const
{
    return PropertyListBinaryWriter().write(*this);
}
