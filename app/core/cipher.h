#pragma once

#include "export.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

/// @brief Raised by decryptMyData for malformed input; the message never holds the input.
class APP_EXPORT CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// @brief The stored-session cipher: AES-256-CBC with PKCS#7 padding and standard Base64, under one
/// key and IV of the deployment (the same IV for every value, so equal texts give equal stored forms).
class APP_EXPORT SessionCipher {
public:
    /// @p key must be 32 ASCII characters and @p iv 16; isValid() tells whether they are.
    SessionCipher(const QString &key, const QString &iv);

    [[nodiscard]] bool isValid() const { return m_key.size() == 32 && m_iv.size() == 16; }
    /// Why the key or IV is unusable, empty when both are fine.
    [[nodiscard]] static QString checkKey(const QString &key);
    [[nodiscard]] static QString checkIv(const QString &iv);

    /// The stored form of @p text: Base64 of the AES-256-CBC cipher bytes of its UTF-8.
    [[nodiscard]] QString encrypt(const QString &text) const;
    /// The plain text of a stored form; throws CipherError on text that is not Base64, cipher bytes
    /// whose length is not a positive multiple of 16, or padding that is not valid PKCS#7. Malformed
    /// UTF-8 in the result becomes U+FFFD.
    [[nodiscard]] QString decrypt(const QString &stored) const;

    /// The cipher the running client uses; set once at start-up from the configuration.
    static void setGlobal(const SessionCipher &cipher);
    [[nodiscard]] static const SessionCipher &global();

private:
    QByteArray m_key;
    QByteArray m_iv;
};

/// The stored form of @p text under the deployment's cipher.
APP_EXPORT QString encryptMyData(const QString &text);
/// The plain text of @p stored under the deployment's cipher; throws CipherError on malformed input.
APP_EXPORT QString decryptMyData(const QString &stored);
