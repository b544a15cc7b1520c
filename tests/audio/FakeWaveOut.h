#pragma once
// A wave-out device for the tests: it plays nothing, records every call, keeps the submitted
// headers in its queue until the test hands them back, and can be told to fail.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WaveOut.h"

struct FakeWaveOutState {
    mutable std::mutex Mutex;
    std::vector<std::string> Events;              // "open", "write", "reset", "close"
    std::vector<platform::WaveHeader*> Queue;     // written, not yet handed back
    std::vector<platform::WaveHeader*> Written;   // every header written, in order
    std::vector<uint32_t> WrittenLengths;
    std::vector<uint8_t> WrittenBytes;            // the data of every header written, in order
    int PrepareCount = 0;
    int UnprepareCount = 0;
    int32_t OpenResult = platform::kWaveOutOk;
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
        platform::WaveHeader* header = Queue.front();
        Queue.erase(Queue.begin());
        Callback(platform::WaveOutMessage::Done, Instance, header);
        return true;
    }
};

class FakeWaveOutDevice : public platform::WaveOutDevice {
public:
    explicit FakeWaveOutDevice(std::shared_ptr<FakeWaveOutState> state) : state_(std::move(state)) {}

    int32_t Prepare(platform::WaveHeader&) override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        ++state_->PrepareCount;
        return platform::kWaveOutOk;
    }
    int32_t Unprepare(platform::WaveHeader&) override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        ++state_->UnprepareCount;
        return platform::kWaveOutOk;
    }
    int32_t Write(platform::WaveHeader& header) override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        state_->Events.push_back("write");
        if (int(state_->Written.size()) + 1 == state_->FailWriteNumber) return platform::kWaveOutNoDevice;
        state_->Queue.push_back(&header);
        state_->Written.push_back(&header);
        state_->WrittenLengths.push_back(header.BufferLength);
        state_->WrittenBytes.insert(state_->WrittenBytes.end(), header.Data, header.Data + header.BufferLength);
        if (state_->ReturnAtOnce) {
            state_->Queue.pop_back();
            state_->Callback(platform::WaveOutMessage::Done, state_->Instance, &header);
        }
        return platform::kWaveOutOk;
    }
    int32_t Reset() override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        state_->Events.push_back("reset");
        for (platform::WaveHeader* header : state_->Queue)
            state_->Callback(platform::WaveOutMessage::Done, state_->Instance, header);
        state_->Queue.clear();
        return platform::kWaveOutOk;
    }
    int32_t Close() override {
        std::lock_guard<std::mutex> guard(state_->Mutex);
        state_->Events.push_back("close");
        state_->Callback(platform::WaveOutMessage::Close, state_->Instance, nullptr);
        return platform::kWaveOutOk;
    }

private:
    std::shared_ptr<FakeWaveOutState> state_;
};

// Puts the fake behind the wave-out layer for its lifetime.
class FakeWaveOutScope {
public:
    FakeWaveOutScope() : State(std::make_shared<FakeWaveOutState>()) {
        std::shared_ptr<FakeWaveOutState> state = State;
        previous_ = platform::SetWaveOutOpener(
            [state](std::unique_ptr<platform::WaveOutDevice>& device, const platform::WaveFormat&,
                    platform::WaveOutCallback callback, void* instance) -> int32_t {
                {
                    std::lock_guard<std::mutex> guard(state->Mutex);
                    state->Events.push_back("open");
                    state->Callback = callback;
                    state->Instance = instance;
                    if (state->OpenResult != platform::kWaveOutOk) return state->OpenResult;
                }
                device = std::make_unique<FakeWaveOutDevice>(state);
                callback(platform::WaveOutMessage::Open, instance, nullptr);
                return platform::kWaveOutOk;
            });
    }
    ~FakeWaveOutScope() { platform::SetWaveOutOpener(std::move(previous_)); }
    FakeWaveOutScope(const FakeWaveOutScope&) = delete;
    FakeWaveOutScope& operator=(const FakeWaveOutScope&) = delete;

    std::shared_ptr<FakeWaveOutState> State;

private:
    platform::WaveOutOpener previous_;
};
