#include "engine/ui/popup.h"

#include "engine/engine.h"

namespace engine {

void Popup::Block(bool block) {
    blocking_ = block;
    if (blockInput)
        blockInput(block);
    else if (blocker)
        engine().SetActive(blocker, block);
}

void Popup::Open() {
    Engine& e = engine();
    e.SetActive(node(), true);
    Block(true);
    // The clip may play on a node outside the popup: its events reach the
    // popup only while the popup's node lives.
    if (!e.PlayClip(Target(), clipIn,
                    {e.Bind(node(),
                            [this](std::string_view ev) {
                                if (ev == "EndIn")
                                    EndIn();
                            }),
                     {}}))
        EndIn();  // no clip: open at once rather than block for ever
}

void Popup::EndIn() {
    Block(false);
    if (onOpened)
        onOpened();
}

void Popup::Close() {
    Engine& e = engine();
    if (!shown())
        return;
    if (!clickSound.empty())
        e.audio().Play(clickSound);
    Block(true);
    if (!e.PlayClip(Target(), clipOut,
                    {e.Bind(node(),
                            [this](std::string_view ev) {
                                if (ev == "Deactive")
                                    Deactive();
                            }),
                     {}}))
        Deactive();
}

void Popup::Deactive() {
    engine().SetActive(node(), false);
    Block(false);
    if (onClosed)
        onClosed();
}

void Popup::CloseIntant() {
    Engine& e = engine();
    e.StopClip(Target());
    e.SetActive(node(), false);
    // A popup cut short while animating lets go of the blocker it holds.
    if (blocking_)
        Block(false);
    if (onClosed)
        onClosed();
}

bool Popup::shown() const {
    return engine().ActiveSelf(node());
}

}  // namespace engine
