#pragma once
// The progress thread: lives from just before the scene script runs until LoadingDone is set, and
// redraws the load gauge itself whenever LoadCounter moves, while the GUI thread is busy loading and
// handles no messages. It does not sleep between passes.
#include <atomic>
#include <cstdint>
#include <thread>

// Shared load state: written by the GUI thread only, read by the progress thread without a lock.
extern std::atomic<int32_t> LoadCounter;  // finished load steps
// The steps the load under way will count, set before the first (0 until a load begins).
extern std::atomic<int32_t> LoadStepTotal;
extern std::atomic<bool> LoadingDone;     // the scene script has returned

// What the progress thread draws on: the setup dialog, or in the tests a stand-in that draws
// nothing. Every call comes on the progress thread.
class TProgressView {
public:
    virtual ~TProgressView() = default;
    // Before the first drawing: take the drawing context over from the GUI thread.
    virtual void BeginProgressDrawing() = 0;
    // The gauge for counter finished load steps.
    virtual void DrawProgress(int32_t counter) = 0;
    // After the last drawing: give the context back.
    virtual void EndProgressDrawing() = 0;
};

class TProgressThread {
public:
    explicit TProgressThread(TProgressView& view) : view_(view) {}
    ~TProgressThread() { Abandon(); }
    TProgressThread(const TProgressThread&) = delete;
    TProgressThread& operator=(const TProgressThread&) = delete;

    void Start();
    // Waits for the thread to see LoadingDone and end.
    void WaitFor();
    // Ends the thread without LoadingDone (loading failed, or the program is ending).
    void Abandon();

private:
    void Execute();

    TProgressView& view_;
    std::thread thread_;
    std::atomic<bool> abandoned_{false};
};
