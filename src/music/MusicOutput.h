#pragma once
// TMusicOutput: an audio output that plays one module and can be started and stopped. Whoever holds
// the output owns it (the demo window holds AudioOut); the module is only borrowed and must outlive
// the output.
class TModulePlayer;

class TMusicOutput {
public:
    explicit TMusicOutput(TModulePlayer* module) : Module(module) {}
    virtual ~TMusicOutput() = default;
    TMusicOutput(const TMusicOutput&) = delete;
    TMusicOutput& operator=(const TMusicOutput&) = delete;

    virtual void StartOutput() {}
    virtual void StopOutput() {}

    TModulePlayer* Module;  // not owned
};
