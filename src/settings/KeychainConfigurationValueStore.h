#pragma once

#include <optional>

#include "platform/Keychain.h"
#include "settings/ConfigurationValueStore.h"

namespace QuivyxCore {

// Each key one device-only keychain item of the service (and access group, when set).
class KeychainConfigurationValueStore : public ConfigurationValueStore {
public:
    KeychainConfigurationValueStore(QString service, std::optional<QString> accessGroup)
        : service(std::move(service)), accessGroup(std::move(accessGroup))
    {}
    std::optional<QString> value(const QString& key) override;
    void setValue(const QString& value, const QString& key) override;
    void removeValue(const QString& key) override;

    const QString service;
    const std::optional<QString> accessGroup;

private:
    KeychainQuery query(const QString& key) const;
};

}  // namespace QuivyxCore
