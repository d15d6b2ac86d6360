#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The desktop's store of generic-password items. Every call is synchronous for its caller and
// answers with a status code of the same values the macOS keychain uses, so callers can compare
// against "item not found" and "duplicate item" exactly as they would there.
namespace KeychainStatus {
constexpr qint32 success = 0;
constexpr qint32 param = -50;            // malformed query or item
constexpr qint32 ioError = -36;          // the store answered with an error, or did not answer in time
constexpr qint32 notAvailable = -25291;  // no secret service on this session
constexpr qint32 authFailed = -25293;
constexpr qint32 duplicateItem = -25299;
constexpr qint32 itemNotFound = -25300;
constexpr qint32 interactionNotAllowed = -25308;  // the collection is locked and we may not prompt
constexpr qint32 decode = -26275;

// Short English text for a status, as shown in logs.
QString message(qint32 status);
}  // namespace KeychainStatus

// When an item may be read. Kept as an item attribute; the desktop keyring unlocks as a whole.
enum class KeychainAccessibility {
    whenUnlocked,
    whenUnlockedThisDeviceOnly,
    afterFirstUnlock,
    afterFirstUnlockThisDeviceOnly,
};
QString toString(KeychainAccessibility);
std::optional<KeychainAccessibility> keychainAccessibilityFromString(const QString&);

// A stored generic-password item: its attributes and, when asked for, its data.
// Items are unique by (service, account, access group, synchronizable), so a device-only and a
// synchronizable item of one account are two items.
struct KeychainItem {
    QString service;
    QString account;
    std::optional<QString> accessGroup;  // absent: the application's default group
    bool synchronizable = false;
    QString label;
    QString comment;
    KeychainAccessibility accessible = KeychainAccessibility::whenUnlocked;
    std::optional<QByteArray> data;  // absent unless the query asked for data; binary safe
};

// What a search, update or delete matches. Absent fields match any value, except
// `synchronizable`, which callers normally set explicitly (absent = both classes).
struct KeychainQuery {
    QString service;
    std::optional<QString> account;
    std::optional<QString> accessGroup;
    std::optional<bool> synchronizable = false;
    bool returnData = false;  // load each match's data too
};

// The attributes an update changes; absent fields stay as they are.
struct KeychainChanges {
    std::optional<QByteArray> data;
    std::optional<QString> label;
    std::optional<QString> comment;
    std::optional<KeychainAccessibility> accessible;
};

struct KeychainResult {
    qint32 status = KeychainStatus::success;
    QString message;            // the store's own error text when the status is not success
    QList<KeychainItem> items;  // matches of a search, in the store's order
    bool ok() const { return status == KeychainStatus::success; }
};

class Keychain {
public:
    virtual ~Keychain() = default;

    // Stores a new item; duplicateItem when one with the same identity exists.
    virtual KeychainResult add(const KeychainItem& item) = 0;
    // Changes every item that matches; itemNotFound when none does.
    virtual KeychainResult update(const KeychainQuery& query, const KeychainChanges& changes) = 0;
    // The first match (items has one element), or itemNotFound. A failed lookup is never
    // reported as itemNotFound.
    virtual KeychainResult findOne(const KeychainQuery& query) = 0;
    // Every match, in the store's order; itemNotFound when nothing matches, as the keychain does.
    virtual KeychainResult findAll(const KeychainQuery& query) = 0;
    // Deletes every item that matches; itemNotFound when none does.
    virtual KeychainResult remove(const KeychainQuery& query) = 0;
};
