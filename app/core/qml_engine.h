#pragma once

#include "export.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <thread>
#include <vector>

class QNetworkAccessManager;
class QQmlComponent;
class QQmlEngine;

/// Makes @p engine find the client's QML module (compiled into the library's resources), with the
/// bundled fonts loaded: configureQmlEngine() and loadAppFonts().
APP_EXPORT void prepareQmlEngine(QQmlEngine &engine);
/// Makes @p engine find the client's QML module and its network pictures go through the disk cache;
/// the first call also chooses the screens' Controls style for the process.
APP_EXPORT void configureQmlEngine(QQmlEngine &engine);
/// Makes the bundled Sarabun (Thai and Latin) the font of every screen, on any machine: a face the
/// font database lacks (fontconfig has ours after useBundledFontsEverywhere()) is loaded as an
/// application font. Once.
APP_EXPORT void loadAppFonts();
/// A bundled font file and the family and style names it carries.
struct BundledFace {
    const char *file;
    const char *family;
    const char *style;
};
/// The bundled faces.
APP_EXPORT QList<BundledFace> bundledFaces();

/// Work the start does beside itself on threads of their own while it opens the store and restores
/// the session: reading the word-break dictionary that lines of Thai are broken with (a few
/// milliseconds of reading a file), and loading the libraries of the toolkit's QML modules that the
/// screens import, which the engine's loader thread would otherwise load one after the other while
/// it compiles them. The destructor waits for both.
class APP_EXPORT StartPreload {
public:
    StartPreload() = default;
    StartPreload(const StartPreload &) = delete;
    StartPreload &operator=(const StartPreload &) = delete;
    ~StartPreload();
    /// Starts both; once the application object exists. A thread that used the toolkit before it
    /// would be taken for the main thread, and some of the modules' libraries hook into it as they
    /// load.
    void start();
    /// Waits until the dictionary is read. Until then no other thread may lay out or break text: the
    /// toolkit loads that dictionary without a lock.
    void waitForThaiLineBreaking();

private:
    std::thread m_thai;
    std::thread m_modules;
};

/// A type style's face: the theme's styles differ only in these (the family is the bundled one).
struct TextStyleFace {
    int pixelSize;
    QFont::Weight weight;
};
/// The faces of the theme's type styles, and of the few labels that name a size of their own.
APP_EXPORT QList<TextStyleFace> textStyleFaces();
/// Sets up on this thread what the first screen's text and icons need, which its first build would
/// otherwise set up one label at a time: each type style's font (the font configuration's match,
/// the fallbacks for Thai, the shaper), the word-break dictionary that lays out lines of Thai, and
/// the reader of the icons' SVG files. Best called while the screens still compile on the loader
/// thread, which it serves between the faces (ScreenPreload::serve()).
APP_EXPORT void prepareTextAndIcons();

/// Compiles screens on the engine's loader thread while the caller goes on with other work. A later
/// synchronous load of the same file (QQmlComponent, a Loader, the main window) waits only for what
/// is left of it, and the engine keeps each compiled file at least until release().
class APP_EXPORT ScreenPreload {
public:
    ScreenPreload();
    ScreenPreload(const ScreenPreload &) = delete;
    ScreenPreload &operator=(const ScreenPreload &) = delete;
    ~ScreenPreload();

    /// Starts compiling @p url (nothing for an empty address).
    void start(QQmlEngine &engine, const QUrl &url);
    /// Runs what the loader thread waits for on this thread: it sets up each QML module's plug-in
    /// here, and stops until this thread has done so. Called between the steps of a start that
    /// keeps this thread busy, so that compiling goes on meanwhile; it runs nothing else.
    static void serve();
    /// Lets the engine drop what was compiled here once nothing else refers to it.
    void release();

private:
    std::vector<std::unique_ptr<QQmlComponent>> m_components;
};

/// The folder of the disk cache that network pictures of the screens go through.
APP_EXPORT QString imageCacheDirectory();
/// A network manager for the screens' pictures (the engine makes one per thread): the disk cache,
/// the client's proxies, no redirect to another host, and only the hosts isAllowedUrl() takes.
APP_EXPORT QNetworkAccessManager *createScreenNetwork(QObject *parent);
/// The main window's QML file.
APP_EXPORT QUrl mainWindowUrl();
/// Whether the screens may load @p url: local files and resources, and the hosts of the backend (its
/// pictures too), the avatar service and the sign-out animation; no other host.
APP_EXPORT bool isAllowedUrl(const QUrl &url);
/// Linux: makes the bundled fonts (Sarabun: Thai and Latin) fonts of the whole process through
/// fontconfig, so the sign-in browser shows Thai on a machine without a Thai system font. Copies them
/// to @p folder with a configuration that adds them to the system's, and points FONTCONFIG_FILE at
/// it; call before the application object exists. Answers the configuration file (empty on failure
/// and on other platforms).
APP_EXPORT QString useBundledFontsEverywhere(const QString &folder);
