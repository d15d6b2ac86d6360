#pragma once

#include "platform/Keychain.h"
#include "platform/x11/GLibWorker.h"

typedef struct _SecretService SecretService;

// Generic-password items in the desktop's Secret Service (gnome-keyring, KWallet) through
// libsecret. Items carry service, account, access group and the synchronizable class as lookup
// attributes, so the two classes of one account are separate items; the data is kept as binary.
// Every call runs on the layer's own thread and waits at most `timeoutSeconds`. When no Secret
// Service answers, calls fail with notAvailable: nothing is ever written anywhere else.
class SecretServiceKeychain : public Keychain {
public:
    explicit SecretServiceKeychain(double timeoutSeconds = 10.0);
    ~SecretServiceKeychain() override;

    KeychainResult add(const KeychainItem& item) override;
    KeychainResult update(const KeychainQuery& query, const KeychainChanges& changes) override;
    KeychainResult findOne(const KeychainQuery& query) override;
    KeychainResult findAll(const KeychainQuery& query) override;
    KeychainResult remove(const KeychainQuery& query) override;

private:
    // `what` names the call in the keychain trace.
    KeychainResult run(const QString& what, std::function<KeychainResult()> work);

    // Worker thread only.
    KeychainResult addOnWorker(const KeychainItem& item);
    KeychainResult updateOnWorker(const KeychainQuery& query, const KeychainChanges& changes);
    KeychainResult findOnWorker(const KeychainQuery& query, bool all);
    KeychainResult removeOnWorker(const KeychainQuery& query);
    SecretService* service(KeychainResult& failure);

    double m_timeoutSeconds;
    GLibWorker m_worker;
    SecretService* m_service = nullptr;
};
