/*
 * Checks the text cipher through its public face. encryptMyData and decryptMyData work with the
 * global SessionCipher that initTestCase installs before the first test, while the key checks
 * build ciphers of their own. The openssl helper is the second opinion: it produces good stored
 * texts to compare with, and a broken block that must be refused. Stored text is Base64 over
 * AES-256-CBC output with PKCS#7 padding, so sizes are reasoned about in 16-byte blocks.
 */
#include "core/cipher.h"

#include <QProcess>
#include <QTest>

namespace {
// 32 ASCII characters serve directly as the 32 key bytes of AES-256, and the 16 of the IV as one
// block.
const QString kKey = QStringLiteral("0123456789abcdefghijklmnopqrstuv");
const QString kIv = QStringLiteral("ABCDEFGHIJKLMNOP");

/// Runs OpenSSL's command line as the independent implementation: AES-256-CBC with our key and IV.
QByteArray openssl(const QStringList &extra, const QByteArray &input) {
    QProcess p;
    p.start(QStringLiteral("openssl"),
            QStringList{QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
                        QString::fromLatin1(kKey.toLatin1().toHex()), QStringLiteral("-iv"),
                        QString::fromLatin1(kIv.toLatin1().toHex())} +
                extra);
    p.write(input);
    // Closing the input tells openssl that the text is complete; without it the command would wait
    // for more until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}
} // namespace

class TestCipher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SessionCipher::setGlobal(SessionCipher(kKey, kIv)); }

    void emptyTextIsOnePaddingBlock() {
        const QString stored = encryptMyData(QString());
        // Empty text is padded to one block of 16 bytes, and Base64 turns 16 bytes into 6 groups
        // of 4 characters, so 24.
        QCOMPARE(stored.size(), 24);
        QCOMPARE(decryptMyData(stored), QString());
    }

    void roundTripAndDeterminism_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("token-abc.def");
        QTest::newRow("exactly one block") << QStringLiteral("0123456789abcdef");
        QTest::newRow("thai json") << QStringLiteral(R"({"displayNameTh":"นางสาว ทดสอบ","googleUserId":12})");
        QTest::newRow("long") << QString(5000, QLatin1Char('x'));
    }
    void roundTripAndDeterminism() {
        QFETCH(QString, text);
        const QString stored = encryptMyData(text);
        QCOMPARE(decryptMyData(stored), text);
        QCOMPARE(encryptMyData(text), stored); // fixed IV: equal texts, equal stored values
        // PKCS#7 adds 1 to 16 bytes, so a full last block gains another: 13 bytes give 1 block, 16
        // give 2, 5000 give 313. The size is taken in UTF-8 because a Thai letter has three bytes
        // there.
        const int blocks = int(text.toUtf8().size()) / 16 + 1;
        QCOMPARE(QByteArray::fromBase64(stored.toLatin1()).size(), blocks * 16);
    }

    void agreesWithOpenSsl_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("user record") << QStringLiteral(R"({"googleUserId":7,"displayNameTh":"ก"})");
        QTest::newRow("empty") << QString();
    }
    void agreesWithOpenSsl() {
        QFETCH(QString, text);
        // -A keeps the Base64 on one line, as the stored form has it.
        const QByteArray theirs =
            openssl({QStringLiteral("-base64"), QStringLiteral("-A")}, text.toUtf8()).trimmed();
        QVERIFY2(!theirs.isEmpty(), "openssl produced nothing");
        QCOMPARE(decryptMyData(QString::fromLatin1(theirs)), text);
        QCOMPARE(encryptMyData(text), QString::fromLatin1(theirs));
    }

    void malformedInputRaises_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty text") << QString();
        QTest::newRow("not base64") << QStringLiteral("this is not base64!");
        // Read with the URL alphabet this would be exactly 16 bytes, so the length alone would not
        // refuse it; the characters - and _ must.
        QTest::newRow("base64url alphabet") << QStringLiteral("ab-_ab-_ab-_ab-_ab-_ab==");
        QTest::newRow("missing padding") << QStringLiteral("YWJj"); // 3 bytes: not whole blocks
        QTest::newRow("15 bytes") << QString::fromLatin1(QByteArray(15, 'a').toBase64());
        QTest::newRow("17 bytes") << QString::fromLatin1(QByteArray(17, 'a').toBase64());
        // A block whose plain text ends in 0x00: never valid PKCS#7.
        QTest::newRow("bad padding") << QString::fromLatin1(
            openssl({QStringLiteral("-nopad")}, QByteArray(16, '\0')).toBase64());
        QTest::newRow("plain token") << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.e30.abc");
    }
    void malformedInputRaises() {
        QFETCH(QString, stored);
        QVERIFY_THROWS_EXCEPTION(CipherError, (void)decryptMyData(stored));
    }

    void malformedUtf8BecomesReplacementCharacter() {
        // The bytes FF and FE cannot occur in UTF-8. Padding and length are right, so decryption
        // succeeds and the damage shows in the text instead of raising.
        const QByteArray raw("ok\xff\xfe", 4);
        const QByteArray theirs = openssl({QStringLiteral("-base64"), QStringLiteral("-A")}, raw).trimmed();
        const QString plain = decryptMyData(QString::fromLatin1(theirs));
        QVERIFY(plain.startsWith(QLatin1String("ok")));
        QVERIFY(plain.contains(QChar(0xFFFD)));
    }

    void keyAndIvAreChecked_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("iv");
        QTest::addColumn<bool>("valid");
        QTest::newRow("good") << kKey << kIv << true;
        QTest::newRow("short key") << kKey.left(31) << kIv << false;
        QTest::newRow("long iv") << kKey << kIv + QLatin1Char('x') << false;
        // The length of 32 characters is right, but these do not fit one byte each.
        QTest::newRow("non-ascii key") << QString(32, QChar(0x0E01)) << kIv << false;
    }
    void keyAndIvAreChecked() {
        QFETCH(QString, key);
        QFETCH(QString, iv);
        QFETCH(bool, valid);
        QCOMPARE(SessionCipher(key, iv).isValid(), valid);
        QCOMPARE(SessionCipher::checkKey(key).isEmpty() && SessionCipher::checkIv(iv).isEmpty(), valid);
        if (!valid)
            QVERIFY_THROWS_EXCEPTION(CipherError, (void)SessionCipher(key, iv).encrypt(QStringLiteral("x")));
    }

    void otherKeyDoesNotDecrypt() {
        const QString stored = encryptMyData(QStringLiteral("secret"));
        const SessionCipher other(QStringLiteral("vutsrqponmlkjihgfedcba9876543210"), kIv);
        bool same = false;
        // Either outcome passes: the wrong key spoils the padding and raises, or the padding
        // happens to look right and the text is garbage.
        try {
            same = other.decrypt(stored) == QLatin1String("secret");
        } catch (const CipherError &) {
        }
        QVERIFY(!same);
    }
};

QTEST_GUILESS_MAIN(TestCipher)
#include "tst_cipher.moc"
