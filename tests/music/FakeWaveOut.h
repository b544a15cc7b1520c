#pragma once
// A wave-out device for the tests: it plays nothing, records every call, keeps the submitted
// headers in its queue until the test hands them back, and can be told to fail.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WaveOut.h"

struct TFakeWaveOutState {
    mutable std::mutex Mutex;
    std::vector<std::string> Events;              // "open", "write", "reset", "close"
    std::vector<platform::TWaveHeader*> Queue;     // written, not yet handed back
    std::vector<platform::TWaveHeader*> Written;   // every header written, in order
    std::vector<uint32_t> WrittenLengths;
    std::vector<uint8_t> WrittenBytes;            // the data of every header written, in order
    int PrepareCount = 0;
    int UnprepareCount = 0;
    platform::TWaveOutResult OpenResult = platform::TWaveOutResult::Ok;
    int FailWriteNumber = 0;  // the nth write (from 1) returns an error; 0 never
    bool ReturnAtOnce = false;  // hand every header back inside Write, as a device that is already
                                // waiting for data may do
    platform::WaveOutCallback Callback = nullptr;
    void* Instance = nullptr;

    size_t WriteCount() const {
        std::lock_guard<std::mutex> guard(Mutex);
        return Written.size();
    }
    std::vector<std::string> EventsCopy() const {
        std::lock_guard<std::mutex> guard(Mutex);
        return Events;
    }
    // Hands back the oldest queued header, as the device does once it has played it.
    bool ReturnOldest() {
        std::lock_guard<std::mutex> guard(Mutex);
        if (Queue.empty()) return false;
        platform::TWaveHeader* header = Queue.front();
        Queue.erase(Queue.begin());
        Callback(platform::TWaveOutMessage::Done, Instance, header);
        return true;
    }
};

class TFakeWaveOutDevice : public platform::TWaveOutDevice {
public:
    explicit TFakeWaveOutDevice(std::shared_ptr<TFakeWaveOutState> state) : state_(std::move(state)) {}

    platform::TWaveOutResult Prepare(platform::TWaveHeader&) override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        ++state_->PrepareCount;
        return platform::TWaveOutResult::Ok;
    }
    platform::TWaveOutResult Unprepare(platform::TWaveHeader&) override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        ++state_->UnprepareCount;
        return platform::TWaveOutResult::Ok;
    }
    platform::TWaveOutResult Write(platform::TWaveHeader& header) override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        state_->Events.push_back("write");
        if (int(state_->Written.size()) + 1 == state_->FailWriteNumber) return platform::TWaveOutResult::NoDevice;
        state_->Queue.push_back(&header);
        state_->Written.push_back(&header);
        state_->WrittenLengths.push_back(header.BufferLength);
        state_->WrittenBytes.insert(state_->WrittenBytes.end(), header.Data, header.Data + header.BufferLength);
        if (state_->ReturnAtOnce) {
            state_->Queue.pop_back();
            state_->Callback(platform::TWaveOutMessage::Done, state_->Instance, &header);
        }
        return platform::TWaveOutResult::Ok;
    }
    platform::TWaveOutResult Reset() override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        state_->Events.push_back("reset");
        for (platform::TWaveHeader* header : state_->Queue)
            state_->Callback(platform::TWaveOutMessage::Done, state_->Instance, header);
        state_->Queue.clear();
        return platform::TWaveOutResult::Ok;
    }
    platform::TWaveOutResult Close() override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        state_->Events.push_back("close");
        state_->Callback(platform::TWaveOutMessage::Close, state_->Instance, nullptr);
        return platform::TWaveOutResult::Ok;
    }

private:
    std::shared_ptr<TFakeWaveOutState> state_;
};

// Puts the fake behind the wave-out layer for its lifetime.
class TFakeWaveOutScope {
public:
    TFakeWaveOutScope() : State(std::make_shared<TFakeWaveOutState>()) {
        std::shared_ptr<TFakeWaveOutState> state = State;
        previous_ = platform::SetWaveOutOpener(
            [state](std::unique_ptr<platform::TWaveOutDevice>& device, const platform::TWaveFormat&,
                    platform::WaveOutCallback callback, void* instance) -> platform::TWaveOutOpenResult {
                {
                    std::lock_guard<std::mutex> guard(state->Mutex);
                    state->Events.push_back("open");
                    state->Callback = callback;
                    state->Instance = instance;
                    if (state->OpenResult != platform::TWaveOutResult::Ok)
                        return {state->OpenResult, false, ""};
                }
                device = std::make_unique<TFakeWaveOutDevice>(state);
                callback(platform::TWaveOutMessage::Open, instance, nullptr);
                return {};
            });
    }
    ~TFakeWaveOutScope() { platform::SetWaveOutOpener(std::move(previous_)); }
    TFakeWaveOutScope(const TFakeWaveOutScope&) = delete;
    TFakeWaveOutScope& operator=(const TFakeWaveOutScope&) = delete;

    std::shared_ptr<TFakeWaveOutState> State;

private:
    platform::WaveOutOpener previous_;
};
