// ORVANEL_API marks what the library exports: the five catalog classes,
// their base and DecodeProtocolAddressFromCatalog. Nothing else leaves the
// library.
//
// Building the shared library defines ORVANEL_BUILDING; linking the static
// library (the test build) defines ORVANEL_STATIC.

#ifndef ORVANEL_EXPORT_H_
#define ORVANEL_EXPORT_H_

#if defined(ORVANEL_STATIC)
#define ORVANEL_API
#elif defined(_WIN32)
#if defined(ORVANEL_BUILDING)
#define ORVANEL_API __declspec(dllexport)
#else
#define ORVANEL_API __declspec(dllimport)
#endif
#else
#define ORVANEL_API __attribute__((visibility("default")))
#endif

#endif  // ORVANEL_EXPORT_H_
