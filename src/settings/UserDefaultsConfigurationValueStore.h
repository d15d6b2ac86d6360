#pragma once

#include "settings/ConfigurationValueStore.h"

class UserDefaults;

namespace QuivyxCore {

// Values in a user-defaults suite; a number reads as its text. Never fails.
class UserDefaultsConfigurationValueStore : public ConfigurationValueStore {
public:
    explicit UserDefaultsConfigurationValueStore(UserDefaults& defaults) : defaults(defaults) {}
    std::optional<QString> value(const QString& key) override;
    void setValue(const QString& value, const QString& key) override;
    void removeValue(const QString& key) override;

    UserDefaults& defaults;
};

}  // namespace QuivyxCore
