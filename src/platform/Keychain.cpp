#include "platform/Keychain.h"

QString KeychainStatus::message(qint32 status)
{
    switch (status) {
    case success: return QStringLiteral("No error.");
    case param: return QStringLiteral("One or more parameters passed to a function were not valid.");
    case ioError: return QStringLiteral("The secret service failed or did not answer in time.");
    case notAvailable: return QStringLiteral("No keychain is available: no secret service answers on this session.");
    case authFailed: return QStringLiteral("The user name or passphrase you entered is not correct.");
    case duplicateItem: return QStringLiteral("The specified item already exists in the keychain.");
    case itemNotFound: return QStringLiteral("The specified item could not be found in the keychain.");
    case interactionNotAllowed: return QStringLiteral("The keychain is locked and user interaction is not allowed.");
    case decode: return QStringLiteral("Unable to decode the provided data.");
    default: return QStringLiteral("Keychain error %1.").arg(status);
    }
}

QString toString(KeychainAccessibility value)
{
    switch (value) {
    case KeychainAccessibility::whenUnlocked: return QStringLiteral("ak");
    case KeychainAccessibility::whenUnlockedThisDeviceOnly: return QStringLiteral("aku");
    case KeychainAccessibility::afterFirstUnlock: return QStringLiteral("ck");
    case KeychainAccessibility::afterFirstUnlockThisDeviceOnly: return QStringLiteral("cku");
    }
    return QStringLiteral("ak");
}

std::optional<KeychainAccessibility> keychainAccessibilityFromString(const QString& text)
{
    for (auto value :
         {KeychainAccessibility::whenUnlocked, KeychainAccessibility::whenUnlockedThisDeviceOnly,
          KeychainAccessibility::afterFirstUnlock, KeychainAccessibility::afterFirstUnlockThisDeviceOnly}) {
        if (toString(value) == text) return value;
    }
    return std::nullopt;
}
