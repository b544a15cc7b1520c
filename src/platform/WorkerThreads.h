#pragma once
// How many worker threads a job that spreads over the processors may start: one per processor where
// the system runs threads, none where it cannot (a browser page served without cross-origin
// isolation), and the work is then done on the calling thread.

namespace platform {

unsigned WorkerThreadCount();

}  // namespace platform
