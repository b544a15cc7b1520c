// The progress thread against a stand-in for the dialog that draws nothing, so that it also runs
// under ThreadSanitizer: the GUI thread counts load steps while the progress thread follows them.
#include "shell/ProgressThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what the progress thread asks of it. The records are plain members, written on the
// progress thread and read on the test's thread only after the thread has been joined; `shown`
// is the one value the test reads meanwhile.
class TRecordingView : public TProgressView {
public:
    void BeginProgressDrawing() override { Record("begin"); }
    void DrawProgress(int32_t counter) override {
        Record("draw " + std::to_string(counter));
        Counters.push_back(counter);
        shown.store(counter);
    }
    void EndProgressDrawing() override { Record("end"); }

    // Waits until the view has drawn counter; false after a few seconds without it.
    bool WaitUntilShown(int32_t counter) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shown.load() != counter) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    std::vector<std::string> Calls;
    std::vector<int32_t> Counters;
    std::vector<std::thread::id> Threads;

private:
    void Record(const std::string& call) {
        Calls.push_back(call);
        Threads.push_back(std::this_thread::get_id());
    }
    std::atomic<int32_t> shown{0};
};

class ProgressThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadCounter = 0;
        LoadingDone = false;
    }
    void TearDown() override { LoadingDone = false; }

    // Every call came on one thread, and not on the test's own.
    static void ExpectOneOtherThread(const TRecordingView& view) {
        ASSERT_FALSE(view.Threads.empty());
        for (std::thread::id id : view.Threads) {
            EXPECT_EQ(id, view.Threads.front());
            EXPECT_NE(id, std::this_thread::get_id());
        }
    }
};

TEST_F(ProgressThreadTest, DrawsEveryStepOfASlowLoadInOrderAndEndsWithIt) {
    TRecordingView view;
    TProgressThread thread(view);
    thread.Start();
    std::vector<std::string> expected{"begin"};
    for (int32_t step = 1; step <= 68; ++step) {
        ++LoadCounter;
        ASSERT_TRUE(view.WaitUntilShown(step)) << "step " << step << " was never drawn";
        expected.push_back("draw " + std::to_string(step));
    }
    LoadingDone = true;
    thread.WaitFor();
    expected.push_back("end");
    EXPECT_EQ(view.Calls, expected);
    ExpectOneOtherThread(view);
}

TEST_F(ProgressThreadTest, AFastLoadIsFollowedForwardOnly) {
    TRecordingView view;
    TProgressThread thread(view);
    thread.Start();
    for (int32_t step = 1; step <= 68; ++step) ++LoadCounter;
    LoadingDone = true;
    thread.WaitFor();
    // The thread may skip steps, but never draws one twice, goes back, or draws one not reached.
    for (size_t i = 0; i < view.Counters.size(); ++i) {
        EXPECT_GE(view.Counters[i], 1);
        EXPECT_LE(view.Counters[i], 68);
        if (i > 0) {
            EXPECT_GT(view.Counters[i], view.Counters[i - 1]);
        }
    }
    ASSERT_GE(view.Calls.size(), 2u);
    EXPECT_EQ(view.Calls.front(), "begin");
    EXPECT_EQ(view.Calls.back(), "end");
    ExpectOneOtherThread(view);
}

TEST_F(ProgressThreadTest, AFailedLoadAbandonsTheThreadWhichGivesTheContextBack) {
    TRecordingView view;
    {
        TProgressThread thread(view);
        thread.Start();
        ++LoadCounter;
        ASSERT_TRUE(view.WaitUntilShown(1));
        // Loading failed: LoadingDone never comes, and leaving the scope must not hang.
    }
    EXPECT_FALSE(LoadingDone.load());
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"begin", "draw 1", "end"}));
    ExpectOneOtherThread(view);
}

}  // namespace
