#pragma once

#include "ShareClient.h"

namespace dorvelle {

// The factory the application gives the controller: each call makes a DexcomShareClient with a
// CurlHttpTransport of its own and retry waits on the event loop's timers. Call the
// factory, and use the client, on the thread that runs the event loop.
ShareClientFactory makeDexcomShareClientFactory();

} // namespace dorvelle
