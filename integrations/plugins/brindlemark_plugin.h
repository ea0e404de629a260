/* The plug-in interface of Brindlemark 4: the functions a plug-in library exports and the host's call-back.
 *
 * A plug-in is an ELF shared object whose file name ends in ".so" or ".qvp" (any letter case), found in
 * the plug-in folder or a sub-folder of it that is not hidden. Every export is a plain C function in the
 * platform's one calling convention. Integers and Booleans are int32_t (a Boolean is 0 or 1), texts are
 * zero-terminated byte strings passed as they are (never converted), the window is the main window's
 * native handle and the system is an opaque token.
 *
 * Texts:
 *   - A text a plug-in returns stays the plug-in's: the host copies it before its next call into the
 *     library, so one static or one reused buffer is enough. NULL counts as the empty text.
 *   - A text the host passes in lives until the call returns. The host never passes NULL.
 *   - The call-back's reply belongs to the host. It stays valid until the plug-in's next call-back or
 *     until its Start_Plugin returns, whichever comes first; copy it to keep it. params may be NULL
 *     (the empty text).
 *
 * Safety:
 *   - A library is loaded for one call and unloaded after it, unless a thread it started is still there:
 *     such a library stays loaded until the program ends, and later calls reuse it.
 *   - A C++ exception leaving an export counts as the plug-in's error. A crash inside a plug-in ends the
 *     program: the host cannot catch it.
 *   - The library, and every folder from the plug-in folder down to it, must belong to the user or to
 *     root and must not be writable by group or others, and so must every folder above the plug-in
 *     folder unless it is sticky (as /tmp); otherwise it is not loaded.
 *   - The library is loaded by its name in the descriptor of the folder that was checked, so the loader
 *     knows it as "/proc/self/fd/N/NAME" (dladdr's dli_fname), and $ORIGIN in its RUNPATH is that
 *     folder: a helper library beside it is found. While the library is loaded that path names its file.
 *   - The call-back answers only the plug-in that is running, from the thread that started it, with the
 *     system token it was given; any other call is answered "66".
 *
 * Interface versions: a library exporting Init_InterfaceVersion is of that version (1 or 3); one exporting
 * pluginInterfaceVersion (which returns 1) is of the old interface, -1.
 */
#ifndef BRINDLEMARK_PLUGIN_H
#define BRINDLEMARK_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host's call-back: a command number with one text, answered with two upper-case hexadecimal digits of
   a result code followed by the result text. */
typedef const char* (*TBrindlemarkCallBack)(void* system, int32_t command, const char* params);

/* Interface versions 1 and 3. */
int32_t Init_InterfaceVersion(void);
const char* Init_PackageName(void);
const char* Init_PlugInName(void);
int32_t Init_OpenFileNeeded(void);
/* Version 1: returns the new document text, or NULL/"" to leave the document as it is. params is the
   document's text with LF line ends, selStart and selLength the selection in bytes of that text. */
const char* Start_PlugIn(uintptr_t window, const char* openFile, const char* pluginFile, const char* params,
                         int32_t selStart, int32_t selLength, int32_t openedFile);
/* Version 3: works through the call-back; the result is passed on to the host as it is. */
int32_t Start_Plugin(uintptr_t window, void* system, TBrindlemarkCallBack callBack);

/* The old interface, -1. pluginStart returns the result text, pluginRueckgabetyp what it means:
   1 replace the selection, 2 replace the whole text, anything else leave the document. */
int32_t pluginInterfaceVersion(void);
const char* pluginStart(const char* params, int32_t selStart, int32_t selLength);
int32_t pluginRueckgabetyp(void);

/* Information: 0 plug-in name, 1 package name, 2 version, 3 description, 4 registration, 5 rights. */
const char* pluginInfo(int32_t index);
const char* Hint_CopyRight(void);
const char* Hint_Register(void);
const char* Hint_Description(void);
const char* Hint_Version(void);

/* The same exports as pointer types, for a host that looks them up. */
typedef int32_t (*TBrindlemarkIntFn)(void);
typedef const char* (*TBrindlemarkTextFn)(void);
typedef const char* (*TBrindlemarkInfoFn)(int32_t index);
typedef const char* (*TBrindlemarkStartPlugInFn)(uintptr_t, const char*, const char*, const char*, int32_t, int32_t,
                                                 int32_t);
typedef int32_t (*TBrindlemarkStartPluginFn)(uintptr_t, void*, TBrindlemarkCallBack);
typedef const char* (*TBrindlemarkPluginStartFn)(const char*, int32_t, int32_t);

#ifdef __cplusplus
}
#endif

#endif
