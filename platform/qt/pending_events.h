#pragma once
// Lets the window events that are waiting run now, inside a long piece of work, so the window
// stays live (a Stop button, a repaint). Handlers that run here may change shared state: callers
// hold no reference into it across the call.
namespace tl {

class PendingEvents {
public:
    virtual ~PendingEvents() = default;
    virtual void DoEvents() = 0;
};

class QtPendingEvents : public PendingEvents {
public:
    void DoEvents() override;
};

} // namespace tl
