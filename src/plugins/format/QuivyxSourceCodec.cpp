// The plug-in source document: encoding and decoding.
#include "plugins/format/QuivyxSourceCodec.h"
#include "plugins/format/StrictJson.h"

#include "core/ZipReader.h"

#include <QHash>

#include <vector>

namespace QuivyxSourceCodec {

namespace {

constexpr QByteArrayView endHeaderLine("##end-header");
constexpr QByteArrayView eofLine("##eof");
constexpr QByteArrayView fileMarker("##file ");
constexpr QByteArrayView endFileMarker("##end-file ");

struct Line {
    qsizetype start;
    qsizetype length;
};

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Padded standard base64; nothing on any fault.
std::optional<QByteArray> decodeBase64(const QByteArray& text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    qsizetype padding = 0;
    if (text.endsWith("=="))
        padding = 2;
    else if (text.endsWith('='))
        padding = 1;
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    const qsizetype dataEnd = text.size() - padding;
    quint32 buffer = 0;
    int bits = 0;
    for (qsizetype i = 0; i < dataEnd; ++i) {
        const int v = base64Value(text[i]);
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

QByteArray escapeLines(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 64 + 1);
    qsizetype start = 0;
    while (true) {
        const qsizetype nl = text.indexOf('\n', start);
        const QByteArrayView line = text.sliced(start, (nl < 0 ? text.size() : nl) - start);
        if (line.startsWith("##") || line.startsWith('\\')) out.append('\\');
        out.append(line);
        if (nl < 0) break;
        out.append('\n');
        start = nl + 1;
    }
    return out;
}

QByteArray wrapLines(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 76 + 1);
    for (qsizetype i = 0; i < text.size(); i += 76) {
        if (i > 0) out.append('\n');
        out.append(text.sliced(i, std::min<qsizetype>(76, text.size() - i)));
    }
    return out;
}

}  // namespace

QString escapeTextLines(const QString& text)
{
    return QString::fromUtf8(escapeLines(text.toUtf8()));
}

QString wrapBase64Lines(const QString& base64)
{
    return QString::fromLatin1(wrapLines(base64.toLatin1()));
}

QuivyxSourcePackage decode(const QByteArray& data, const QuivyxSourceLimits& limits)
{
    if (data.size() > limits.maximumSourceBytes)
        throw QuivyxSourceError::sourceTooLarge(data.size(), limits.maximumSourceBytes);
    if (data.contains('\r')) throw QuivyxSourceError::invalidLineEndings();
    if (!QuivyxCore::ZipSupport::isValidUtf8(data)) throw QuivyxSourceError::invalidUTF8();

    std::vector<Line> lines;
    lines.reserve(size_t(data.count('\n') + 1));
    for (qsizetype start = 0;;) {
        const qsizetype nl = data.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back({start, data.size() - start});
            break;
        }
        lines.push_back({start, nl - start});
        start = nl + 1;
    }
    const auto line = [&](size_t i) { return QByteArrayView(data).sliced(lines[i].start, lines[i].length); };

    if (line(0) != QByteArrayView(magicLine.toLatin1())) throw QuivyxSourceError::invalidMagic();
    size_t endHeader = 1;
    while (endHeader < lines.size() && line(endHeader) != endHeaderLine) ++endHeader;
    if (endHeader == lines.size())
        throw QuivyxSourceError::invalidHeader(QStringLiteral("Missing ##end-header marker."));
    const qsizetype headerStart = lines[1].start;
    const qsizetype headerLength = endHeader == 1 ? 0 : lines[endHeader].start - 1 - headerStart;
    const QByteArray headerBytes = data.mid(headerStart, headerLength);
    if (headerBytes.size() > limits.maximumHeaderBytes) throw QuivyxSourceError::headerTooLarge();

    Json json;
    try {
        json = StrictJson::parse(headerBytes, StrictJson::TopLevel::anyValue);
    } catch (const StrictJson::ParseError& error) {
        throw QuivyxSourceError::invalidHeader(error.description);
    }
    if (!json.is_object()) throw QuivyxSourceError::invalidHeader(QStringLiteral("Header must be a JSON object."));
    for (auto it = json.begin(); it != json.end(); ++it) {  // keys come sorted
        const QString name = QString::fromStdString(it.key());
        if (!headerFieldNames().contains(name))
            throw QuivyxSourceError::invalidHeader(QStringLiteral("Unsupported header field '") + name +
                                                   QStringLiteral("'."));
    }
    QuivyxSourceHeader header;
    try {
        header = QuivyxSourceHeader::fromJson(json);
    } catch (const DecodingError& error) {
        throw QuivyxSourceError::invalidHeader(error.description);
    }
    validateHeader(header, limits.maximumEntryCount, limits.maximumPathBytes);

    QHash<QString, const QuivyxSourceEntryDescriptor*> byPath;
    for (const QuivyxSourceEntryDescriptor& entry : header.entries) byPath.insert(entry.path, &entry);
    QuivyxSourceFileMap files;
    size_t i = endHeader + 1;
    while (true) {
        if (i >= lines.size()) throw QuivyxSourceError::malformedFileBlock(QStringLiteral("Missing ##eof marker"));
        const QByteArrayView current = line(i);
        if (current == eofLine) {
            for (size_t j = i + 1; j < lines.size(); ++j)
                if (lines[j].length != 0)
                    throw QuivyxSourceError::malformedFileBlock(QStringLiteral("Content after ##eof"));
            for (const QuivyxSourceEntryDescriptor& entry : header.entries)
                if (!files.contains(entry.path)) throw QuivyxSourceError::missingFileBlock(entry.path);
            break;
        }
        if (!current.startsWith(fileMarker)) throw QuivyxSourceError::malformedFileBlock(QString::fromUtf8(current));
        const QByteArrayView pathBytes = current.sliced(fileMarker.size());
        const QString path = QString::fromUtf8(pathBytes);
        const auto entry = byPath.constFind(path);
        if (entry == byPath.cend()) throw QuivyxSourceError::unexpectedFileBlock(path);
        if (files.contains(path)) throw QuivyxSourceError::duplicatePath(path);
        const QByteArray endLine = endFileMarker.toByteArray() + pathBytes.toByteArray();
        size_t end = i + 1;
        while (end < lines.size() && line(end) != QByteArrayView(endLine)) ++end;
        if (end == lines.size()) throw QuivyxSourceError::malformedFileBlock(path);

        QByteArray bytes;
        if ((*entry)->encoding == QuivyxSourceEntryEncoding::base64) {
            QByteArray text;
            for (size_t j = i + 1; j < end; ++j) {
                const QByteArrayView body = line(j);
                for (const char c : body)
                    if (base64Value(c) < 0 && c != '=') throw QuivyxSourceError::invalidBase64(path);
                text.append(body);
            }
            const auto decoded = decodeBase64(text);
            if (!decoded) throw QuivyxSourceError::invalidBase64(path);
            bytes = *decoded;
        } else {
            for (size_t j = i + 1; j < end; ++j) {
                QByteArrayView body = line(j);
                if (body.startsWith("\\##") || body.startsWith("\\\\"))
                    body = body.sliced(1);
                else if (body.startsWith('\\') || body.startsWith("##"))
                    throw QuivyxSourceError::malformedEscape(path);
                if (j > i + 1) bytes.append('\n');
                bytes.append(body);
            }
        }
        validateEntrySize(path, bytes, limits.maximumEntryBytes);
        files.insert(path, std::move(bytes));
        i = end + 1;
    }

    QuivyxSourcePackage package{std::move(header), std::move(files)};
    validatePackage(package, limits);
    return package;
}

QByteArray encode(const QuivyxSourcePackage& package, const QuivyxSourceLimits& limits)
{
    validatePackage(package, limits);
    const QByteArray headerJson = JsonCoding::encode(
        package.header.toJson(), JsonCoding::Format{.pretty = true, .sortedKeys = true, .escapeSlashes = false});
    if (headerJson.size() > limits.maximumHeaderBytes) throw QuivyxSourceError::headerTooLarge();

    QHash<QString, const QuivyxSourceEntryDescriptor*> byPath;
    qint64 estimate = headerJson.size() + 64;
    for (const QuivyxSourceEntryDescriptor& entry : package.header.entries) byPath.insert(entry.path, &entry);
    for (const QByteArray& bytes : package.files) estimate += bytes.size() * 4 / 3 + bytes.size() / 57 + 2 * 1100;

    QByteArray out;
    out.reserve(qsizetype(std::min(estimate, limits.maximumSourceBytes + 1)));
    out += magicLine.toLatin1();
    out += '\n';
    out += headerJson;
    out += "\n##end-header\n";
    for (const QString& path : sortedPackagePaths(package.files)) {
        const QuivyxSourceEntryDescriptor& entry = *byPath.value(path);
        const QByteArray& bytes = *package.files.constFind(path);
        const QByteArray pathBytes = path.toUtf8();
        out += fileMarker;
        out += pathBytes;
        out += '\n';
        if (entry.encoding == QuivyxSourceEntryEncoding::base64) {
            out += wrapLines(bytes.toBase64());
        } else {
            if (bytes.contains('\0') || bytes.contains('\r') || !QuivyxCore::ZipSupport::isValidUtf8(bytes))
                throw QuivyxSourceError::malformedFileBlock(path);
            out += escapeLines(bytes);
        }
        out += '\n';
        out += endFileMarker;
        out += pathBytes;
        out += '\n';
    }
    out += "##eof\n";
    if (out.size() > limits.maximumSourceBytes)
        throw QuivyxSourceError::sourceTooLarge(out.size(), limits.maximumSourceBytes);
    return out;
}

QByteArray makeDocument(const QuivyxSourceFileMap& files, QuivyxSourceProfile profile,
                        QuivyxSourceDocumentState documentState, const QuivyxSourceLimits& limits)
{
    return encode(makePackage(files, profile, documentState, limits), limits);
}

}  // namespace QuivyxSourceCodec
