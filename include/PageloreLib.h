/*
 * PageloreLib: text, document information and bookmarks of PDF files.
 *
 * Strings cross this interface as NUL-terminated UTF-16LE (char16_t). Every
 * non-NULL string the library returns belongs to the caller and must be given
 * back exactly once through FreePWideChar, before or after EndPDFFile.
 *
 * The library keeps one open document at a time and is not thread-safe: call
 * it from one thread at a time, and call BeginPDFFile and the EndPDFFile that
 * closes it on the same thread.
 */
#ifndef PAGELORELIB_H
#define PAGELORELIB_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#include <uchar.h>
#endif

/* One calling convention for all six functions: stdcall on 32-bit Windows. */
#if defined(_WIN32) && !defined(_WIN64)
#define PAGELORE_CALL __stdcall
#else
#define PAGELORE_CALL
#endif

#if defined(PAGELORE_BUILDING_LIBRARY) && !defined(_WIN32)
#define PAGELORE_API __attribute__((visibility("default")))
#else
#define PAGELORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens a PDF file (Password may be NULL or empty). Returns 1 when the file
 * was loaded and became the current document, 0 otherwise. */
PAGELORE_API int32_t PAGELORE_CALL BeginPDFFile(const char16_t* FileName, const char16_t* Password);

/* Closes the document and releases the engine. Always returns 1. */
PAGELORE_API int32_t PAGELORE_CALL EndPDFFile(void);

/* Text of a page (1-based) in mode 0 to 8; NULL before BeginPDFFile. */
PAGELORE_API char16_t* PAGELORE_CALL GetPDFPageText(int32_t Page, int32_t Mode);

/* Document information: 0 version, 1 author, 2 title, 3 subject, 4 keywords,
 * 5 creator, 6 producer, 7 creation date, 8 modification date. */
PAGELORE_API char16_t* PAGELORE_CALL GetPDFInfo(int32_t Kind);

/* The bookmark listing of the current document. */
PAGELORE_API char16_t* PAGELORE_CALL ExportBookmark(void);

/* Releases a string returned by the functions above; NULL is ignored. */
PAGELORE_API void PAGELORE_CALL FreePWideChar(char16_t* P);

#ifdef __cplusplus
}
#endif

#endif /* PAGELORELIB_H */
