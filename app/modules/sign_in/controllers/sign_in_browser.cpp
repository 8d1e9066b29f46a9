/*
 * Drives a separate browser program through a QProcess: commands go down its standard input and
 * events come back on its standard output, one JSON object per line. open() starts the program and
 * sends the first command, readLines() turns each answer into a signal, the stored window facts or
 * a script callback, and endProgram() shuts it down. The methods share m_process, a QPointer that
 * reads as null once the process object is deleted.
 */
#include "sign_in_browser.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#ifndef Q_OS_WIN
#include <dlfcn.h>
#endif

SignInBrowser::SignInBrowser(QObject *parent)
    : QObject(parent) {}

SignInBrowser::~SignInBrowser() {
    endProgram(3000);
}

// Blocks the caller: with 3000, up to 3 s for the program to end by itself and 1 s more after
// kill(). Disconnecting first silences the finished handler, so no closed() comes from here.
void SignInBrowser::endProgram(int waitMs) {
    if (!m_process)
        return;
    // The program ends with its input; it is stopped if it does not within @p waitMs.
    disconnect(m_process, nullptr, this, nullptr);
    // The channel closes only after pending writes are out, so a command sent just before still
    // reaches the program.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(waitMs)) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    delete m_process.data();
}

QString SignInBrowser::programPath() {
#ifdef Q_OS_WIN
    const QString folder = QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(QStringLiteral("ovu_sign_in_browser.exe"));
#else
    // This library's own file names the folder, in the build tree as when installed.
    Dl_info info{};
    // dladdr() finds the loaded file that holds this very function; without an answer the
    // application's folder is used.
    const QString folder =
        dladdr(reinterpret_cast<void *>(&SignInBrowser::programPath), &info) && info.dli_fname
            ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath()
            : QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(QStringLiteral("ovu_sign_in_browser"));
#endif
}

// A program that is still starting counts as open too.
bool SignInBrowser::isOpen() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 SignInBrowser::processId() const {
    return isOpen() ? m_process->processId() : 0;
}

void SignInBrowser::open(const QUrl &url, const QString &dataFolder, const QString &state) {
    // One window at a time: the one before ends first.
    endProgram(3000);
    // Half a line left in m_pending would spoil the new program's first answer. Callbacks still
    // waiting in m_scripts are dropped without being called.
    m_shown = {};
    m_pending.clear();
    m_scripts.clear();
    auto *process = new QProcess(this);
    m_process = process;
    // The browser's own messages go to the console as they are; its answers come on its output.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::readyReadStandardOutput, this, &SignInBrowser::readLines);
    // Only a failed start is handled here, because QProcess emits no finished() for it; a crash
    // does arrive below.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCCritical(lcSignIn).noquote()
            << "The sign-in browser could not be started:" << process->program() << process->errorString();
        Q_EMIT failed(process->errorString());
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit || code != 0)
            qCWarning(lcSignIn) << "The sign-in browser ended unexpectedly, exit code" << code;
        else
            qCInfo(lcSignIn) << "The sign-in window closed";
        if (process == m_process)
            Q_EMIT closed();
    });
    // start() does not wait for the program; QProcess buffers the command written next until it
    // can be delivered.
    process->start(m_program.isEmpty() ? programPath() : m_program, {});
    send({{QStringLiteral("open"),
           QJsonObject{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
                       {QStringLiteral("dataFolder"), dataFolder},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("title"), QLatin1String(kTitle)},
                       {QStringLiteral("userAgentSuffix"), QLatin1String(kUserAgentSuffix)}}}});
}

void SignInBrowser::send(const QJsonObject &command) {
    // A program that could not start takes nothing (its failure has been said).
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
}

void SignInBrowser::readLines() {
    if (!m_process)
        return;
    // Output comes in arbitrary pieces: after one whole line and half of a second, the first is
    // handled now and the half waits here for its newline.
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        // A line that is no JSON object parses to an empty one, matches no branch and is skipped.
        const QJsonObject message = QJsonDocument::fromJson(m_pending.left(end)).object();
        m_pending.remove(0, end + 1);
        if (message.contains(QStringLiteral("navigated"))) {
            Q_EMIT navigated(QUrl(message.value(QStringLiteral("navigated")).toString(), QUrl::StrictMode));
        } else if (message.contains(QStringLiteral("redirect"))) {
            Q_EMIT redirected(QUrl(message.value(QStringLiteral("redirect")).toString(), QUrl::StrictMode));
        } else if (message.contains(QStringLiteral("shown"))) {
            m_shown = message.value(QStringLiteral("shown")).toObject();
            qCInfo(lcSignIn) << "The sign-in window is open";
        } else if (message.contains(QStringLiteral("result"))) {
            // take() removes the callback, so it runs at most once; an unknown id gives an empty
            // function, which tests false.
            if (auto done = m_scripts.take(message.value(QStringLiteral("id")).toInt()))
                done(message.value(QStringLiteral("result")).toVariant());
        }
    }
}

void SignInBrowser::runScript(const QString &script, std::function<void(const QVariant &)> done) {
    // Ids start at 1, since a message without an id reads as 0 and must match nothing. open() does
    // not reset the counter, so ids do not repeat from one program to the next.
    const int id = ++m_nextScript;
    m_scripts.emplace(id, std::move(done));
    send({{QStringLiteral("run"), script}, {QStringLiteral("id"), id}});
}

// Only asks: isOpen() stays true until the program has ended, and the finished handler then emits
// closed().
void SignInBrowser::close() {
    send({{QStringLiteral("close"), true}});
}

void SignInBrowser::clearBrowsingData(const QString &dataFolder) {
    // Read before endProgram(), which drops the process and its handlers; closed() is then emitted
    // by hand, and only if a window was open.
    const bool running = isOpen();
    // The browser forgets its cookies and ends; its files are complete once it has.
    send({{QStringLiteral("clear"), true}});
    endProgram(5000);
    if (running)
        Q_EMIT closed();
    removeBrowsingData(dataFolder);
}

bool SignInBrowser::removeBrowsingData(const QString &dataFolder) {
    QDir folder(dataFolder);
    if (!folder.exists() || folder.removeRecursively())
        return true;
    qCWarning(lcSignIn).noquote() << "The sign-in browser's data could not be removed entirely:"
                                  << dataFolder;
    return false;
}
