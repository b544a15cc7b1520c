#pragma once
// TXT32Output: an audio output that plays one module and can be started and stopped. Whoever holds
// the output owns it (the demo window holds AudioOut); the module is only borrowed and must outlive
// the output.
class TDmf;

class TXT32Output {
public:
    explicit TXT32Output(TDmf* module) : Module(module) {}
    virtual ~TXT32Output() = default;
    TXT32Output(const TXT32Output&) = delete;
    TXT32Output& operator=(const TXT32Output&) = delete;

    virtual void StartOutput() {}
    virtual void StopOutput() {}

    TDmf* Module;  // not owned
};
