/*
 * Encrypts and decrypts text through OpenSSL's EVP interface and holds one cipher for the process.
 * The constructor keeps only a key and an IV that pass their checks, so a bad one leaves an object
 * whose encrypt() and decrypt() throw CipherError. encryptMyData() and decryptMyData() use
 * global(), so setGlobal() must first have stored a valid cipher.
 */
#include "cipher.h"

#include <openssl/evp.h>

#include <QRegularExpression>

#include <memory>
#include <optional>

namespace {

// Returns the reason for a refusal, or an empty text. Printable ASCII makes each character exactly
// one byte in toLatin1(), so 32 characters become the 32 bytes AES-256 reads as its key, and 16
// the IV.
QString checkAscii(const QString &value, int length, const char *what) {
    if (value.size() != length)
        return QStringLiteral("the %1 must be exactly %2 characters (it has %3)")
            .arg(QLatin1String(what))
            .arg(length)
            .arg(value.size());
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return QStringLiteral("the %1 must be printable ASCII").arg(QLatin1String(what));
    }
    return {};
}

// Frees the context on every way out of a method, the throws included.
struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

std::optional<SessionCipher> &globalCipher() {
    static std::optional<SessionCipher> cipher;
    return cipher;
}

} // namespace

SessionCipher::SessionCipher(const QString &key, const QString &iv) {
    if (checkKey(key).isEmpty())
        m_key = key.toLatin1();
    if (checkIv(iv).isEmpty())
        m_iv = iv.toLatin1();
}

QString SessionCipher::checkKey(const QString &key) {
    return checkAscii(key, 32, "cipher key");
}

QString SessionCipher::checkIv(const QString &iv) {
    return checkAscii(iv, 16, "cipher IV");
}

QString SessionCipher::encrypt(const QString &text) const {
    if (!isValid())
        throw CipherError("the session cipher has no valid key and IV");
    const QByteArray plain = text.toUtf8();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // Padding adds 1 to 16 bytes, so 16 spare bytes are enough: 5 bytes of text become 16, and 16
    // become 32.
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int written = 0, finalWritten = 0;
    const auto *key = reinterpret_cast<const unsigned char *>(m_key.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(m_iv.constData());
    // The chain stops at the first step that fails. Final writes behind what Update wrote: for 20
    // bytes Update writes 16 and Final the last padded block of 16, so 32 remain after truncation.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written,
                            &finalWritten) != 1) {
        throw CipherError("encryption failed");
    }
    out.truncate(written + finalWritten);
    return QString::fromLatin1(out.toBase64());
}

QString SessionCipher::decrypt(const QString &stored) const {
    if (!isValid())
        throw CipherError("the session cipher has no valid key and IV");
    // Standard Base64 only: its alphabet, "=" padding in place, a length that is a multiple of 4.
    static const QRegularExpression base64(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    // The empty text matches this pattern too; the length test further down refuses it.
    if (!base64.match(stored).hasMatch())
        throw CipherError("the stored value is not Base64 text");
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw CipherError("the stored value is not Base64 text");
    const QByteArray &cipherBytes = *decoded;
    // Padding makes even an empty text one full block, so a stored form has at least 16 bytes. 24
    // decoded bytes, for example, are refused.
    if (cipherBytes.isEmpty() || cipherBytes.size() % 16 != 0)
        throw CipherError("the stored value's length is not a whole number of cipher blocks");

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    QByteArray out(cipherBytes.size() + 16, Qt::Uninitialized);
    int written = 0, finalWritten = 0;
    const auto *key = reinterpret_cast<const unsigned char *>(m_key.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(m_iv.constData());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(cipherBytes.constData()),
                          int(cipherBytes.size())) != 1) {
        throw CipherError("decryption failed");
    }
    // This step checks and strips the padding, so a value stored under another key usually fails
    // here.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written,
                            &finalWritten) != 1)
        throw CipherError("the stored value's padding is not valid");
    out.truncate(written + finalWritten);
    // QString::fromUtf8 turns malformed sequences into U+FFFD.
    return QString::fromUtf8(out);
}

void SessionCipher::setGlobal(const SessionCipher &cipher) {
    globalCipher() = cipher;
}

// Before setGlobal() the caller gets an invalid cipher, whose use throws CipherError, and the
// empty optional is not dereferenced.
const SessionCipher &SessionCipher::global() {
    static const SessionCipher invalid{QString(), QString()};
    return globalCipher() ? *globalCipher() : invalid;
}

QString encryptMyData(const QString &text) {
    return SessionCipher::global().encrypt(text);
}

QString decryptMyData(const QString &stored) {
    return SessionCipher::global().decrypt(stored);
}
