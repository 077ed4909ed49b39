// The order in which DRBAT32's process-wide objects are constructed when
// the library is loaded; they are destroyed in the reverse order when it is
// unloaded. They live in different source files, whose relative order the
// language leaves open, so each carries its place explicitly
// (init_priority: lower first, all before objects without one).
#pragma once

// The application object.
#define DRBATCH_LOAD_ORDER_APP 1001
// The server connection cache: gone before the application object, after
// it has cancelled its own connections.
#define DRBATCH_LOAD_ORDER_SERVER_ACCESS 1002
// The start-up of the application object, once every object exists.
#define DRBATCH_LOAD_ORDER_START 1003
