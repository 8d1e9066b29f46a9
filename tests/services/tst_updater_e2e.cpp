// Self-update end to end: the client in this process against the reference update host (the
// development backend), which signs its manifest and can be told to misbehave. The installer launch
// is the one injected piece: the test records it instead of opening a package installer.

#include "../common/end_to_end.h"
#include "../common/overlay_helpers.h"
#include "../common/test_support.h"

#include "services/overlay/overlay_service.h"
#include "services/updater/updater_controller.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

// The slots share one backend and one client, and Qt Test runs them in the order declared.
// alreadyCurrent relies on no newer release having been offered yet, so it has to stay ahead of
// the slots that call offer(). The launcher installed in initTestCase serves them all and records
// into m_launched.
class TestUpdaterEndToEnd : public QObject {
    Q_OBJECT

    EndToEnd m_e2e;
    // Refers into m_e2e and so has to be declared after it, because members are initialised in
    // order of declaration.
    DevBackend &m_backend = m_e2e.backend;
    QStringList m_launched;

    // The client's own controller, the one its dialog works with, not a second instance. It is
    // first used after startClient.
    UpdaterController &updater() { return *Registry::global().find<UpdaterController>(); }
    QQuickItem *item(const QString &name) const { return m_e2e.item(name); }
    void tap(QQuickItem *target) { clickItem(m_e2e.window, target); }

    /// The open overlays named @p name.
    static QList<QVariantMap> open(const QString &name) {
        QList<QVariantMap> out;
        for (const QVariantMap &e : OverlayService::global().entries())
            if (e.value(QStringLiteral("name")) == name)
                out << e;
        return out;
    }
    /// Tells the update host what to offer; answers the installer's SHA-256.
    QString offer(QJsonObject body) {
        // Fills in only what the caller left out. The defaults are far above the running version,
        // and they reappear in the dialog's text as "v.99.1.0 (7)".
        if (!body.contains(QStringLiteral("version")))
            body.insert(QStringLiteral("version"), QStringLiteral("99.1.0"));
        if (!body.contains(QStringLiteral("buildNumber")))
            body.insert(QStringLiteral("buildNumber"), 7);
        // If the answer lacks data or sha256, the chained lookups give an empty string rather than
        // an error, so a caller that needs the hash checks for that.
        const auto answer = m_backend.dev("POST", QStringLiteral("/dev/update"), body);
        return answer.json.value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("sha256"))
            .toString();
    }
    // Counts lines in the backend's output, which grows over the whole run. Only the difference
    // between two calls says anything about one test.
    int installerGets() {
        return int(m_backend.output().count("Get /notify/ovu-notification-services-setup.exe"));
    }
    // Hashes what is on the disk, in lower-case hex like the manifest's value. A file that cannot
    // be opened gives an empty result, which matches no hash.
    QByteArray sha256Of(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                   : QByteArray();
    }

private Q_SLOTS:
    // Runs before each data row too. The warning filter holds for one test function only and has
    // to be set again each time; it turns QML script errors and missing files into failures.
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot open")));
        closeAllOverlays();
        m_launched.clear();
    }

    void initTestCase() {
        if (const QString missing = m_e2e.startDesktop(); !missing.isEmpty())
            OVU_PEER_MISSING(qPrintable(missing));
        QVERIFY(m_e2e.startClient(2));
        QVERIFY(!AppConfig::global().updatePublicKey.isEmpty()); // the manifest's signature is checked
        // Shortened so that the "stalled" row ends quickly. Its expected message names 1.5 seconds
        // and has to follow this value.
        updater().setStallTimeoutMs(1500);
        // Has to be in place before the first download, or a real package installer would open.
        // Returning true tells the controller that the launch worked.
        updater().setLauncher([this](const QString &path) {
            m_launched << path;
            return true;
        });
        // The start-up checks found the client current: no dialog, no snackbar.
        QTRY_VERIFY(updater().checksStarted() > 0);
        // A dialog that does not come gives no signal to wait for, so the checks get half a second
        // in which a wrong one could appear.
        QTest::qWait(500);
        QVERIFY(open(QStringLiteral("ConfirmUpdateWidget")).isEmpty());
    }
    void cleanupTestCase() { m_e2e.stop(); }

    void alreadyCurrent() {
        // Waits for the check itself to finish, so the snackbar list is complete and can be
        // compared whole: exactly one message.
        awaitDone(this, updater().checkForUpdate(true), 15000);
        QCOMPARE(snackbarTexts(),
                 QStringList{QStringLiteral("Check version: You're already using the latest version.")});
        QVERIFY(open(QStringLiteral("ConfirmUpdateWidget")).isEmpty());
    }

    // A newer version: one dialog however many checks start, release notes, the download to
    // 100.00 %, the file's SHA-256 the manifest's, the launcher called once; the client runs on.
    void updateOffered() {
        // Three times 1024 * 1024 bytes, which is what makes totalMb() come to exactly 3.0 at the
        // end.
        const QString sha256 = offer({{QStringLiteral("installerBytes"), 3 * 1024 * 1024}});
        QVERIFY(!sha256.isEmpty());
        // Two checks start back to back, before either can have an answer. They must end in a
        // single dialog, and the pause further down gives a late second one time to show itself.
        updater().startAutoUpdateCheck();
        updater().startAutoUpdateCheck();
        QTRY_COMPARE_WITH_TIMEOUT(open(QStringLiteral("ConfirmUpdateWidget")).size(), 1, 10000);
        updater().startAutoUpdateCheck(); // while the dialog is open: nothing
        QTest::qWait(300);
        QCOMPARE(open(QStringLiteral("ConfirmUpdateWidget")).size(), 1);
        QVERIFY(snackbarTexts().isEmpty());
        // An overlay can be listed before its QML item has been created, so the item is awaited
        // before its text is read.
        QTRY_VERIFY(item(QStringLiteral("updateOffered")));
        QCOMPARE(item(QStringLiteral("updateOffered"))->property("text").toString(),
                 QStringLiteral("OVU Notification Services v.99.1.0 (7) is available"));

        updater().showReleaseNotes();
        QTRY_COMPARE(open(QStringLiteral("ReleaseNoteWidget")).size(), 1);
        const QVariantMap notes = open(QStringLiteral("ReleaseNoteWidget"))
                                      .constFirst()
                                      .value(QStringLiteral("properties"))
                                      .toMap();
        QCOMPARE(notes.value(QStringLiteral("version")).toString(), QStringLiteral("99.1.0"));
        QCOMPARE(notes.value(QStringLiteral("date")).toString(), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(notes.value(QStringLiteral("changes")).toList().size(), 2);
        QTRY_VERIFY(item(QStringLiteral("releaseNotesClose")));
        tap(item(QStringLiteral("releaseNotesClose")));
        QTRY_VERIFY(open(QStringLiteral("ReleaseNoteWidget")).isEmpty());

        // Taken before the tap, so that exactly one further request proves that the second press
        // started no download of its own.
        const int gets = installerGets();
        QTRY_VERIFY(item(QStringLiteral("updateDownload")));
        tap(item(QStringLiteral("updateDownload")));
        updater().pressDownload(); // a second press while it runs: nothing
        QTRY_COMPARE_WITH_TIMEOUT(m_launched.size(), 1, 20000);
        QCOMPARE(m_launched.constFirst(), UpdaterController::installerPath());
        // Compares the file as stored with the hash the backend reported, which covers the writing
        // as well as the transfer.
        QCOMPARE(QString::fromLatin1(sha256Of(m_launched.constFirst())), sha256);
        QCOMPARE(installerGets(), gets + 1);
        QCOMPARE(updater().percentDownload(), 100.0);
        QCOMPARE(updater().totalMb(), 3.0);
        // On Linux the client runs on and the dialog goes.
        QTRY_VERIFY(open(QStringLiteral("ConfirmUpdateWidget")).isEmpty());
        // The dialog's wait resumes in a later turn of the event loop than the one that closed it.
        QTRY_VERIFY(!updater().isUpdateDialogOpen());
        QVERIFY(!updater().isDownloading());
    }

    // Bad input: a snackbar each, nothing launched, and nothing left of a refused installer.
    void badInput_data() {
        // switches goes to the backend as the body of the offer; failPath names a request that is
        // to be answered with 503. The snackbar is only a prefix, because some messages end in
        // text from the JSON parser or the network.
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QString>("failPath");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("snackbar");
        const QString manifest = QStringLiteral("/notify/ovu-notification-services-version.json");
        const QString installer = QStringLiteral("/notify/ovu-notification-services-setup.exe");
        QTest::newRow("manifest 503")
            << QJsonObject() << manifest << false << "Failed to check for updates: Server returned 503";
        QTest::newRow("manifest not JSON")
            << QJsonObject{{"manifest", "not-json"}} << QString() << false << "Error checking for updates: ";
        QTest::newRow("bad signature")
            << QJsonObject{{"signature", "bad"}} << QString() << false
            << "Error checking for updates: ข้อมูลอัปเดตไม่ได้ลงนามโดยเครื่องให้บริการอัปเดต";
        QTest::newRow("installer 503")
            << QJsonObject() << installer << true << "Download failed: Download failed with status 503";
        // A wrong or missing hash and a forbidden address still bring up the dialog; they are
        // refused only after Download is pressed. A bad signature, in contrast, stops the check
        // before any offer.
        QTest::newRow("tampered hash") << QJsonObject{{"sha256", "wrong"}} << QString() << true
                                       << "Download failed: ค่า SHA-256 ของตัวติดตั้งไม่ตรงกับข้อมูลอัปเดต";
        QTest::newRow("no hash") << QJsonObject{{"sha256", "missing"}} << QString() << true
                                 << "Download failed: ข้อมูลอัปเดตไม่มีค่า SHA-256 ของตัวติดตั้ง";
        QTest::newRow("file address") << QJsonObject{{"downloadUrl", "file:///etc/passwd"}} << QString()
                                      << true << "Error downloading update: ไม่อนุญาตให้ดาวน์โหลดจากที่อยู่นี้";
        QTest::newRow("stalled") << QJsonObject{{"delivery", "stall"}} << QString() << true
                                 << "Error downloading update: เครื่องให้บริการอัปเดตไม่ส่งข้อมูลมา 1.5 วินาที";
        QTest::newRow("cut in the middle")
            << QJsonObject{{"delivery", "cut"}, {"installerBytes", 2 * 1024 * 1024}} << QString() << true
            << "Error while downloading: ";
    }
    void badInput() {
        QFETCH(QJsonObject, switches);
        QFETCH(QString, failPath);
        QFETCH(bool, dialog);
        QFETCH(QString, snackbar);
        offer(switches);
        // The failure is armed after the offer and before the check, so that it meets the client's
        // request. The 200 confirms that the backend took the instruction.
        if (!failPath.isEmpty())
            QCOMPARE(
                m_backend
                    .dev("POST", QStringLiteral("/dev/fail-next"),
                         QJsonObject{{QStringLiteral("path"), failPath}, {QStringLiteral("status"), 503}})
                    .status,
                200);
        // updateOffered leaves a good installer at this fixed path, which would otherwise look
        // like the remains of a refused one.
        QFile::remove(UpdaterController::installerPath());
        updater().startAutoUpdateCheck();
        // Rows that fail at the manifest end here. There is no dialog to press or to close.
        if (!dialog) {
            QTRY_VERIFY_WITH_TIMEOUT(!snackbarTexts().isEmpty(), 10000);
            QVERIFY2(snackbarTexts().constFirst().startsWith(snackbar),
                     qPrintable(snackbarTexts().constFirst()));
            QVERIFY(open(QStringLiteral("ConfirmUpdateWidget")).isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(open(QStringLiteral("ConfirmUpdateWidget")).size(), 1, 10000);
        QTRY_VERIFY(item(QStringLiteral("updateDownload")));
        tap(item(QStringLiteral("updateDownload")));
        QTRY_VERIFY_WITH_TIMEOUT(!snackbarTexts().isEmpty(), 15000);
        QVERIFY2(snackbarTexts().constFirst().startsWith(snackbar), qPrintable(snackbarTexts().constFirst()));
        QVERIFY(m_launched.isEmpty());
        QVERIFY(!QFile::exists(UpdaterController::installerPath()));
        // The button works again.
        QTRY_VERIFY(!updater().isDownloading());
        // The label returning to "Download" shows that the dialog has left its downloading state
        // and accepts another try.
        QCOMPARE(item(QStringLiteral("updateDownload"))->property("label").toString(),
                 QStringLiteral("Download"));
        // Closes the dialog and waits until the controller knows it: a check started while it is
        // open does nothing, so the next row would never see its result.
        tap(item(QStringLiteral("updateSkip")));
        QTRY_VERIFY(!updater().isUpdateDialogOpen());
    }
};

// A GUI application, because the tests tap items in a real window.
QTEST_MAIN(TestUpdaterEndToEnd)
#include "tst_updater_e2e.moc"
