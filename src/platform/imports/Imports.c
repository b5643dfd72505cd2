// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
/* The resolver behind the import stubs: loads a library the first time one of its functions is
   called, so that programs map the large codec libraries only when a file needs them. */
#define _GNU_SOURCE
#include "Imports.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

/* The caller is in the middle of a library call it cannot be told about: the only honest way
   out is to say what is missing and stop. Output files are unnamed until they are complete, so
   nothing half-written is left behind. */
static void Fail(const char* what, const char* name, const char* detail) {
    fprintf(stderr, "%s: %s %s cannot be loaded (%s); reinstall the package that provides it\n",
            program_invocation_short_name, what, name, detail ? detail : "unknown error");
    fflush(stderr);
    _exit(EXIT_FAILURE);
}

__attribute__((visibility("hidden"))) void* brevimo_import_resolve(
    struct BrevimoImportLibrary* library, size_t index) {
    pthread_mutex_lock(&g_lock);
    if (!library->handle) {
        void* handle = dlopen(library->soname, RTLD_NOW | RTLD_GLOBAL);
        if (!handle) Fail("the library", library->soname, dlerror());
        if (library->onLoad) library->onLoad(handle);
        library->handle = handle;
    }
    void* address = dlsym(library->handle, library->names[index]);
    if (!address) Fail("the function", library->names[index], dlerror());
    /* Other threads read the slot without the lock: publish the address only once it is whole. */
    __atomic_store_n(&library->slots[index], address, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&g_lock);
    return address;
}
