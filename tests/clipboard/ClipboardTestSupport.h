#pragma once

#include "platform/Platform.h"
#include "platform/fake/FakeKeychain.h"

#include <QTemporaryDir>

#include <atomic>
#include <ostream>

// A keychain installed as the platform's for the life of the object.
struct ClipboardTestKeychain {
    FakeKeychain keychain;
    ClipboardTestKeychain()
    {
        Platform services = Platform::current();
        services.keychain = &keychain;
        Platform::install(services);
    }
    ~ClipboardTestKeychain()
    {
        Platform services = Platform::current();
        services.keychain = nullptr;
        Platform::install(services);
    }
};

// 1, 2, ..., 32: the key material of the known answers.
inline QByteArray clipboardTestMaterial()
{
    QByteArray material;
    for (int i = 1; i <= 32; ++i) material.append(char(i));
    return material;
}

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
