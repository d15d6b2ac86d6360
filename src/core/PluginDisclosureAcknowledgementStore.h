#pragma once

#include "core/PluginManifest.h"

#include <QString>

#include <mutex>

class UserDefaults;

namespace QuivyxCore {

// Which manifests the user acknowledged: identifier → fingerprint of the security-relevant
// content at that moment. A changed manifest is no longer acknowledged.
class PluginDisclosureAcknowledgementStore {
public:
    static const QString defaultStorageKey;  // "quivyx.plugin-disclosure-acknowledgement.v1"

    explicit PluginDisclosureAcknowledgementStore(UserDefaults& userDefaults);
    // Opens the named suite; the standard defaults when the name is empty.
    explicit PluginDisclosureAcknowledgementStore(const QString& suiteName);

    const QString& storageKey() const { return m_storageKey; }

    bool isAcknowledged(const PluginManifest& manifest) const;
    void acknowledge(const PluginManifest& manifest);

    // identifier|version|permissions|domains|actions. The free texts are percent-escaped
    // ("%", "|", ";", ":" and ","), so two different manifests never share a fingerprint.
    static QString fingerprint(const PluginManifest& manifest);

private:
    UserDefaults* m_userDefaults;
    QString m_storageKey;
    mutable std::mutex m_lock;
};

}  // namespace QuivyxCore
