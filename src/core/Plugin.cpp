#include "core/Plugin.h"

#include "core/DiagnosticLogBridge.h"

#include <QStringDecoder>

namespace QuivyxCore {

Plugin::Plugin(PluginManifest manifest, QUrl packageURL, QUrl unpackedURL)
    : m_manifest(std::move(manifest)),
      m_packageURL(std::move(packageURL)),
      m_zipReader(std::make_unique<ZipReader>(m_packageURL)),
      m_unpackedURL(std::move(unpackedURL))
{}

PluginCategory Plugin::category()
{
    if (!m_category) m_category = computeCategory();
    return *m_category;
}

PluginCategory Plugin::computeCategory() const
{
    if (m_manifest.actions.isEmpty()) return PluginCategory::basic;
    const auto& entries = m_zipReader->entries();
    for (const auto& action : m_manifest.actions) {
        if (!action.script || action.script->isEmpty()) continue;
        auto it = entries.constFind(*action.script);
        if (it == entries.constEnd()) continue;
        QByteArray bytes;
        try {
            // Scripts are read whole: an entry beyond the package limits is refused, not allocated.
            if (it->uncompressedSize > maximumScriptEntryBytes || it->compressedSize > maximumScriptEntryBytes)
                throw ZipReaderError(ZipReaderError::Case::invalidArchive);
            bytes = m_zipReader->extractData(*it, maximumScriptEntryBytes);
        } catch (const std::exception&) {
            DiagnosticLogBridge::emitCode(CoreDiagnosticCode::pluginCategoryReadFailed);
            continue;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        if (decoder.hasError()) continue;
        for (const auto& name : AdvancedAPIs::names()) {
            if (text.contains(name, Qt::CaseSensitive)) return PluginCategory::advanced;
        }
    }
    return PluginCategory::basic;
}

}  // namespace QuivyxCore
