// What a library lets its callers see. On Linux a name is exported when it
// is marked so (and the version script lets it out); on Windows a DLL's
// exports are the names its .def file lists, so the mark is empty there.
#pragma once

#if defined(_WIN32)
#define PALIMAR_EXPORT
#else
#define PALIMAR_EXPORT __attribute__((visibility("default")))
#endif
