/*
 * PageloreLib: text, document information and bookmarks of PDF files.
 *
 * Strings
 *   Every string crosses this interface as NUL-terminated UTF-16LE (char16_t;
 *   on Windows the same units as wchar_t). A character outside the Basic
 *   Multilingual Plane takes two units (a surrogate pair). File names and
 *   passwords may be NULL, which reads as the empty text; the library copies
 *   them and keeps no pointer of the caller's.
 *
 * Who frees what
 *   Every non-NULL string the library returns belongs to the caller and must
 *   be given back exactly once through FreePWideChar (never free(), delete or
 *   another heap's release): before or after EndPDFFile, as a returned string
 *   does not depend on the open document. A string of L units is one block of
 *   (L + 1) x 2 bytes; an empty answer is a block holding only the zero unit,
 *   never NULL. NULL comes back only when no document is open (before the
 *   first BeginPDFFile, after EndPDFFile), when memory ran out, or when the
 *   file was changed by another program while it was open.
 *
 * One document at a time
 *   BeginPDFFile opens a file and makes it the current document. A second
 *   BeginPDFFile without an EndPDFFile in between closes the first document
 *   and replaces it (strings already returned stay valid). After a failed
 *   BeginPDFFile the other calls still answer, for a blank one-page document
 *   with no text (version "1.4", no bookmarks), and GetPDFPageCount gives 0.
 *
 * Threads
 *   The calls may come from several threads at once: each call holds one
 *   process-wide lock for its whole length, so calls never overlap and every
 *   answer is the one a single thread asking alone would get. There is still
 *   only one current document, shared by all threads, so a thread that opens
 *   another file replaces it for every other thread too. On Windows,
 *   BeginPDFFile and the EndPDFFile that closes its document belong on the
 *   same thread (the library initialises COM on that thread for the
 *   document's lifetime).
 *
 * On 32-bit Windows every function is __stdcall; the DLL exports them under
 * their plain names.
 */
#ifndef PAGELORELIB_H
#define PAGELORELIB_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#include <uchar.h>
#endif

/* One calling convention for every function: stdcall on 32-bit Windows. */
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

/* ---- The document ------------------------------------------------------ */

/* Opens a PDF file by name; Password may be NULL or empty. Returns 1 when the
 * file was loaded and became the current document, 0 otherwise: no such
 * file, not a PDF, damaged beyond repair, a password needed or not accepted
 * (the causes are not told apart). */
PAGELORE_API int32_t PAGELORE_CALL BeginPDFFile(const char16_t* FileName, const char16_t* Password);

/* Closes the current document. Always returns 1, also when none is open. */
PAGELORE_API int32_t PAGELORE_CALL EndPDFFile(void);

/* ---- Text, information and bookmarks ----------------------------------- */

/* The text of page Page (numbered from 1) in mode 0 to 8 (docs/output-formats.md
 * describes each); lines end with CR LF. A mode outside 0 to 8 gives an empty
 * string. A page outside 1 to GetPDFPageCount() is not an error: it gives the
 * text of the page selected before (page 1 right after BeginPDFFile), so a
 * loop over the pages must stop at the count, not at a NULL or an empty
 * string. NULL when no document is open, and when the request failed: memory
 * ran out, or another program changed or cut the file short after
 * BeginPDFFile (an empty page is an empty string, never NULL). */
PAGELORE_API char16_t* PAGELORE_CALL GetPDFPageText(int32_t Page, int32_t Mode);

/* Document information: 0 version, 1 author, 2 title, 3 subject, 4 keywords,
 * 5 creator, 6 producer, 7 creation date, 8 modification date (dates as
 * D:YYYYMMDDHHmmSS+HH'mm'). A kind outside 0 to 8, or a field the document
 * lacks, gives an empty string. NULL when no document is open, or when another
 * program changed the file after BeginPDFFile. */
PAGELORE_API char16_t* PAGELORE_CALL GetPDFInfo(int32_t Kind);

/* The bookmark listing of the current document: a header line, then one line
 * per bookmark with its page. NULL when no document is open, or when another
 * program changed the file after BeginPDFFile. */
PAGELORE_API char16_t* PAGELORE_CALL ExportBookmark(void);

/* Releases a string returned by the functions above; NULL is ignored. */
PAGELORE_API void PAGELORE_CALL FreePWideChar(char16_t* P);

/* ---- The page count ---------------------------------------------------- */

/* The number of pages of the current document: pages 1 to this number give
 * their own text. 0 when no document is open, after a failed BeginPDFFile,
 * and for a document without pages. */
PAGELORE_API int32_t PAGELORE_CALL GetPDFPageCount(void);

#ifdef __cplusplus
}
#endif

#endif /* PAGELORELIB_H */
