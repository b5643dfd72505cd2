// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
/* What the generated import stubs of one shared library share with the resolver. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct BrevimoImportLibrary {
    const char* soname;        /* the name loaded on first use */
    const char* const* names;  /* the functions, in slot order */
    void** slots;              /* each first points at its stub's way into the resolver */
    size_t count;
    void (*onLoad)(void* handle);  /* run once, just after the library is loaded; may be null */
    void* handle;                  /* guarded by the resolver's lock */
};

/* Called (through brevimo_import_enter) on the first call of a function: loads the library if
   need be, fills the function's slot and returns the function's address. A library or function
   that cannot be found ends the program with a message on stderr. */
void* brevimo_import_resolve(struct BrevimoImportLibrary* library, size_t index);

#ifdef __cplusplus
}
#endif
