#pragma once

#include <QtGlobal>

// Symbols of the application library that the host and the tests use.
#if defined(APP_LIBRARY)
#define APP_EXPORT Q_DECL_EXPORT
#else
#define APP_EXPORT Q_DECL_IMPORT
#endif
