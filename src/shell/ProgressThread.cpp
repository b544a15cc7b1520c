/*
 * Redraws the load gauge on a thread of its own, holding the view's drawing context from the first
 * pass until loading is done or abandoned.
 */
#include "shell/ProgressThread.h"

std::atomic<int32_t> LoadCounter{0};
std::atomic<int32_t> LoadStepTotal{0};
std::atomic<bool> LoadingDone{false};

void TProgressThread::Start() {
    abandoned_ = false;
    thread_ = std::thread([this] { Execute(); });
}

void TProgressThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TProgressThread::Abandon() {
    abandoned_ = true;
    WaitFor();
}

void TProgressThread::Execute() {
    view_.BeginProgressDrawing();
    // Starts level with an unmoved counter, so nothing is drawn at 0; steps counted between two
    // passes share one drawing.
    int32_t lastShown = 0;
    do {
        const int32_t counter = LoadCounter.load(std::memory_order_relaxed);
        if (counter != lastShown) {
            view_.DrawProgress(counter);
            lastShown = counter;
        }
        std::this_thread::yield();
    } while (!LoadingDone.load() && !abandoned_.load());
    view_.EndProgressDrawing();
}
