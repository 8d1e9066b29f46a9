// The update manifest's Ed25519 signature, checked with OpenSSL (kept apart from the platform
// branches of the updater).
#include "updater_controller.h"

#include <openssl/evp.h>

// Verifies the signature over the exact manifest bytes, so even a changed line ending fails.
// Ed25519 keys have 32 bytes and signatures 64; other sizes give false, as does any OpenSSL
// failure.
bool UpdaterController::verifySignature(const QByteArray &manifest, const QByteArray &signature,
                                        const QByteArray &publicKey) {
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
        size_t(publicKey.size()));
    if (!key)
        return false;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // No digest is named because Ed25519 does its own hashing. Results are compared with 1, since
    // OpenSSL may report errors as negative values.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                                     size_t(signature.size()),
                                     reinterpret_cast<const unsigned char *>(manifest.constData()),
                                     size_t(manifest.size())) == 1;
    // Accepts null, so a failed allocation needs no branch.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}
