// Path, header and manifest checks of the plug-in source format.
#include "plugins/format/QuivyxSourceCodec.h"
#include "plugins/format/StrictJson.h"

#include <QHash>

#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

namespace QuivyxSourceCodec {

const QStringList& baselineRequiredFeatures()
{
    static const QStringList features{QStringLiteral("file-index"), QStringLiteral("utf8-blocks"),
                                      QStringLiteral("base64-blocks"), QStringLiteral("sha256")};
    return features;
}

const QStringList& headerFieldNames()
{
    static const QStringList names{
        QStringLiteral("formatVersion"),     QStringLiteral("artifactType"),  QStringLiteral("profile"),
        QStringLiteral("documentState"),     QStringLiteral("manifest"),      QStringLiteral("requiredFeatures"),
        QStringLiteral("optionalFeatures"),  QStringLiteral("serialization"), QStringLiteral("entryCount"),
        QStringLiteral("totalDecodedBytes"), QStringLiteral("entries"),       QStringLiteral("integrity"),
    };
    return names;
}

const QStringList& requiredManifestKeys()
{
    static const QStringList keys{QStringLiteral("identifier"), QStringLiteral("name"), QStringLiteral("author"),
                                  QStringLiteral("description"), QStringLiteral("version")};
    return keys;
}

const QStringList& referencedFileKeys()
{
    static const QStringList keys{QStringLiteral("script"), QStringLiteral("appleScriptFile"),
                                  QStringLiteral("shellScriptFile")};
    return keys;
}

const QStringList& secureConfigurationTypes()
{
    static const QStringList types{QStringLiteral("secure"), QStringLiteral("secret"), QStringLiteral("password"),
                                   QStringLiteral("apiKey")};
    return types;
}

namespace {

// Full Unicode case folding (the locale-independent folding that en_US_POSIX uses).
QString caseFolded(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    QString out(text.size() + 8, Qt::Uninitialized);
    int32_t length =
        u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                      reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(length);
        length = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                               reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), U_FOLD_CASE_DEFAULT,
                               &status);
    }
    if (U_FAILURE(status)) return text.toCaseFolded();
    out.truncate(length);
    return out;
}

std::string str(const QString& s)
{
    return s.toStdString();
}

QString qstr(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

bool containsControlCharacter(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format) return true;
    }
    return false;
}

void validatePath(const QString& path, qint64 maximumPathBytes)
{
    const auto reject = [&] { throw QuivyxSourceError::invalidPath(path); };
    if (path.isEmpty()) reject();
    const QByteArray utf8 = path.toUtf8();
    if (utf8.size() > maximumPathBytes) reject();
    if (path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        reject();
    if (path.normalized(QString::NormalizationForm_C).toUtf8() != utf8) reject();
    if (containsControlCharacter(path)) reject();
    const QStringList pieces = path.split(QLatin1Char('/'));
    for (const QString& piece : pieces)
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String("..")) reject();
    for (const QString& piece : pieces)
        if (piece == QLatin1String("__MACOSX")) reject();
    for (const QString& piece : pieces)
        if (piece == QLatin1String(".DS_Store") || piece.startsWith(QLatin1String("._"))) reject();
}

void validatePaths(const QStringList& paths, qint64 maximumEntryCount, qint64 maximumPathBytes)
{
    if (paths.size() > maximumEntryCount) throw QuivyxSourceError::tooManyEntries(paths.size(), maximumEntryCount);
    QSet<QString> seen;
    QSet<QString> folded;
    for (const QString& path : paths) {
        validatePath(path, maximumPathBytes);
        if (seen.contains(path)) throw QuivyxSourceError::duplicatePath(path);
        seen.insert(path);
        const QString key = caseFolded(path);
        if (folded.contains(key)) throw QuivyxSourceError::caseCollidingPath(path);
        folded.insert(key);
    }
}

void validateHeader(const QuivyxSourceHeader& header, qint64 maximumEntryCount, qint64 maximumPathBytes)
{
    if (header.formatVersion != formatVersion) throw QuivyxSourceError::unsupportedFormatVersion(header.formatVersion);
    if (header.manifest.path != QLatin1String("manifest.json") || header.manifest.schemaVersion != 1)
        throw QuivyxSourceError::invalidHeader(QStringLiteral("v1 requires manifest.json with schema version 1."));
    if (header.serialization != QuivyxSourceSerializationDescriptor{}) throw QuivyxSourceError::invalidSerialization();

    const QSet<QString> required(header.requiredFeatures.begin(), header.requiredFeatures.end());
    const QSet<QString> optional(header.optionalFeatures.begin(), header.optionalFeatures.end());
    if (required.size() != header.requiredFeatures.size() || optional.size() != header.optionalFeatures.size() ||
        required.intersects(optional))
        throw QuivyxSourceError::invalidHeader(QStringLiteral("Feature declarations must be unique and disjoint."));
    for (const QString& name : header.requiredFeatures)
        if (!baselineRequiredFeatures().contains(name)) throw QuivyxSourceError::unsupportedRequiredFeature(name);
    QStringList missing;
    for (const QString& name : baselineRequiredFeatures())
        if (!required.contains(name)) missing.append(name);
    if (!missing.isEmpty()) {
        missing.sort();
        throw QuivyxSourceError::invalidHeader(QStringLiteral("Missing baseline required features: ") +
                                               missing.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }

    if (header.entryCount != header.entries.size())
        throw QuivyxSourceError::invalidHeader(QStringLiteral("entryCount does not match entries."));
    if (header.entryCount > maximumEntryCount)
        throw QuivyxSourceError::tooManyEntries(header.entryCount, maximumEntryCount);
    QStringList paths;
    paths.reserve(header.entries.size());
    for (const QuivyxSourceEntryDescriptor& entry : header.entries) paths.append(entry.path);
    validatePaths(paths, maximumEntryCount, maximumPathBytes);
    validatePath(header.manifest.path, maximumPathBytes);
    if (!paths.contains(header.manifest.path)) throw QuivyxSourceError::missingManifest(header.manifest.path);

    for (const QuivyxSourceEntryDescriptor& entry : header.entries) {
        if (entry.decodedSize && *entry.decodedSize < 0)
            throw QuivyxSourceError::invalidHeader(QStringLiteral("Negative decoded size for ") + entry.path +
                                                   QLatin1Char('.'));
        if (entry.sha256) {
            bool valid = entry.sha256->size() == 64;
            for (const QChar c : *entry.sha256)
                valid = valid && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                  (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
            if (!valid)
                throw QuivyxSourceError::invalidHeader(QStringLiteral("Invalid SHA-256 for ") + entry.path +
                                                       QLatin1Char('.'));
        }
    }
}

bool hasNonBlankText(const Json* value)
{
    if (!value) return false;
    if (value->is_string()) return !qstr(value->get<std::string>()).trimmed().isEmpty();
    if (value->is_object()) {
        for (const Json& member : *value)
            if (member.is_string() && !qstr(member.get<std::string>()).trimmed().isEmpty()) return true;
    }
    return false;
}

void collectReferencedFiles(const Json& value, QSet<QString>& paths)
{
    if (value.is_object()) {
        for (const QString& key : referencedFileKeys()) {
            const auto it = value.find(str(key));
            if (it != value.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
                paths.insert(qstr(it->get<std::string>()));
        }
        const auto ui = value.find("ui");
        if (ui != value.end() && ui->is_object()) {
            const auto main = ui->find("main");
            if (main != ui->end() && main->is_string() && !main->get_ref<const std::string&>().empty())
                paths.insert(qstr(main->get<std::string>()));
        }
        for (const Json& member : value) collectReferencedFiles(member, paths);
    } else if (value.is_array()) {
        for (const Json& element : value) collectReferencedFiles(element, paths);
    }
}

void rejectSecretDefaults(const Json& value, const QString& label)
{
    if (value.is_object()) {
        const auto type = value.find("type");
        const auto defaultValue = value.find("defaultValue");
        if (type != value.end() && type->is_string() &&
            secureConfigurationTypes().contains(qstr(type->get<std::string>())) && defaultValue != value.end()) {
            const bool allowed = defaultValue->is_null() ||
                                 (defaultValue->is_string() && defaultValue->get_ref<const std::string&>().empty());
            if (!allowed) {
                const auto key = value.find("key");
                throw QuivyxSourceError::secretDefaultValue(
                    key != value.end() && key->is_string() ? qstr(key->get<std::string>()) : label);
            }
        }
        for (auto it = value.begin(); it != value.end(); ++it)
            rejectSecretDefaults(it.value(), label + QLatin1Char('.') + qstr(it.key()));
    } else if (value.is_array()) {
        qsizetype index = 0;
        for (const Json& element : value)
            rejectSecretDefaults(element, label + QLatin1Char('[') + QString::number(index++) + QLatin1Char(']'));
    }
}

void validateManifest(const QByteArray& manifestData, const QuivyxSourceFileMap& files)
{
    Json manifest;
    try {
        manifest = StrictJson::parse(manifestData, StrictJson::TopLevel::containersOnly);
    } catch (const StrictJson::ParseError& error) {
        throw QuivyxSourceError::invalidManifest(error.description);
    }
    if (!manifest.is_object())
        throw QuivyxSourceError::invalidManifest(QStringLiteral("Root value must be an object."));
    for (const QString& key : requiredManifestKeys()) {
        const auto it = manifest.find(str(key));
        if (!hasNonBlankText(it == manifest.end() ? nullptr : &*it))
            throw QuivyxSourceError::invalidManifest(QStringLiteral("Missing or empty '") + key + QStringLiteral("'."));
    }
    const auto actions = manifest.find("actions");
    if (actions == manifest.end() || !actions->is_array())
        throw QuivyxSourceError::invalidManifest(QStringLiteral("'actions' must be an array."));

    QSet<QString> referenced;
    collectReferencedFiles(*actions, referenced);
    const auto icon = manifest.find("icon");
    const auto iconType = manifest.find("iconType");
    if (icon != manifest.end() && icon->is_string() && iconType != manifest.end() && iconType->is_string() &&
        (iconType->get_ref<const std::string&>() == "file" || iconType->get_ref<const std::string&>() == "lottie"))
        referenced.insert(qstr(icon->get<std::string>()));
    for (const QString& path : referenced) {
        validatePath(path, maximumReferencedPathBytes);
        if (!files.contains(path)) throw QuivyxSourceError::missingReferencedFile(path);
    }
    rejectSecretDefaults(manifest, QStringLiteral("manifest"));
}

}  // namespace QuivyxSourceCodec
