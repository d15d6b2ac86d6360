#pragma once

#include "clipboard/ClipboardHistoryKeys.h"
#include "platform/Platform.h"
#include "platform/fake/FakeKeychain.h"

#include <QTemporaryDir>

#include <atomic>
#include <ostream>

// 1, 2, ..., 32: the key material of the known answers.
inline QByteArray clipboardTestMaterial()
{
    QByteArray material;
    for (int i = 1; i <= 32; ++i) material.append(char(i));
    return material;
}

// A keychain installed as the platform's for the life of the object.
struct ClipboardTestKeychain {
    FakeKeychain keychain;
    ClipboardTestKeychain()
    {
        Platform services = Platform::current();
        services.keychain = &keychain;
        Platform::install(services);
    }
    // The history's key as the application stores it, with the known material.
    void holdKnownKey()
    {
        KeychainItem material;
        material.service = clipboardHistoryKeychainService;
        material.account = clipboardHistoryKeychainAccount;
        material.accessGroup = QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.clipboard-history");
        material.synchronizable = true;
        material.data = clipboardTestMaterial();
        keychain.setItems({material});
    }
    ~ClipboardTestKeychain()
    {
        Platform services = Platform::current();
        services.keychain = nullptr;
        Platform::install(services);
    }
};

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
