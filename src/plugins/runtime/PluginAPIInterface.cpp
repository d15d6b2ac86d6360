#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginHostCore.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

QString PluginAPI::displayUI(const QVariant& options)
{
    const QVariantMap map = options.toMap();
    const QVariant htmlPath = map.value(QStringLiteral("htmlPath"));
    if (options.typeId() != QMetaType::QVariantMap || htmlPath.typeId() != QMetaType::QString) return QString();
    if (!m_actionContext) return QString();
    PluginRuntimeEnvironment& environment = PluginRuntimeEnvironment::shared();
    QString windowID = environment.existingInterfaceWindowID(m_pluginIdentifier);
    if (windowID.isEmpty()) windowID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (const auto callbacks = m_callbacks.lock()) {
        if (auto* host = dynamic_cast<PluginHostCore*>(callbacks.get())) {
            QMutexLocker locker(&host->mutex);
            host->uiActionContexts.insert(windowID, *m_actionContext);
        }
    }
    environment.displayInterface(m_pluginIdentifier, htmlPath.toString(), map, windowID, *m_actionContext);
    return windowID;
}

void PluginAPI::postMessageToUI(const QString& windowID, const QVariant& message)
{
    // One-element array: any JSON value serializes, the brackets come off again.
    const QJsonValue value = QJsonValue::fromVariant(message);
    if (value.isUndefined()) return;
    QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    json = json.mid(1, json.size() - 2);
    if (json.isEmpty()) return;
    PluginRuntimeEnvironment::shared().evaluateInInterface(
        windowID, QStringLiteral("window.__quivyx_receiveMessage(") + QString::fromUtf8(json) + QStringLiteral(");"));
}

void PluginAPI::closeUI(const QString& windowID)
{
    // Gone before the window closes: a page call arriving in between runs without the context.
    if (const auto callbacks = m_callbacks.lock()) {
        if (auto* host = dynamic_cast<PluginHostCore*>(callbacks.get())) {
            QMutexLocker locker(&host->mutex);
            host->uiActionContexts.remove(windowID);
        }
    }
    PluginRuntimeEnvironment::shared().closeInterface(windowID);
}

void PluginAPI::showLoadingIndicator(const QVariant& options)
{
    PluginRuntimeEnvironment::shared().showLoadingIndicator(presentationPosition(options, true));
}

void PluginAPI::hideLoadingIndicator()
{
    PluginRuntimeEnvironment::shared().hideLoadingIndicator();
}
