#pragma once

#include <QString>

#include <optional>

#include "foundation/QuivyxError.h"

namespace QuivyxCore {

// A failure of the keychain value store: a keychain call with a status the operation does not
// accept, or a value that is not UTF-8. Carries no user-facing text.
class ConfigurationValueStoreError : public QuivyxError {
public:
    enum class Case { keychain, invalidUTF8 };

    static ConfigurationValueStoreError keychain(const QString& operation, qint32 status)
    {
        return ConfigurationValueStoreError(Case::keychain, operation, status);
    }
    static ConfigurationValueStoreError invalidUTF8() { return ConfigurationValueStoreError(Case::invalidUTF8, {}, 0); }

    bool operator==(const ConfigurationValueStoreError& o) const
    {
        return errorCase == o.errorCase &&
               (errorCase == Case::invalidUTF8 || (operation == o.operation && status == o.status));
    }

    Case errorCase;
    QString operation;  // "read", "update", "add" or "delete"
    qint32 status = 0;

private:
    ConfigurationValueStoreError(Case c, QString op, qint32 s)
        : QuivyxError(QStringLiteral("ConfigurationValueStoreError"), static_cast<int>(c), QString()),
          errorCase(c),
          operation(std::move(op)),
          status(s)
    {}
};

// A string key-value store; value, setValue and removeValue may throw ConfigurationValueStoreError.
class ConfigurationValueStore {
public:
    virtual ~ConfigurationValueStore() = default;
    virtual std::optional<QString> value(const QString& key) = 0;
    virtual void setValue(const QString& value, const QString& key) = 0;
    virtual void removeValue(const QString& key) = 0;
};

}  // namespace QuivyxCore
